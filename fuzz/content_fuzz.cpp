// A scene file as a player or modder might write it, loaded into a fresh world beside the
// authored content (so its templates, sicknesses and controllers can be named).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "app/GameTypes.hpp"
#include "data/ContentLibrary.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/Log.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path& ContentCopy() {
    static const fs::path dir = [] {
        const fs::path root =
            fs::temp_directory_path() / ("couchside-fuzz-content-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        fs::copy(COUCHSIDE_SOURCE_DIR "/content", root / "content", fs::copy_options::recursive);
        cs::AnimatorController::SetContentRoot(root / "content");
        cs::RegisterGameTypes();
        return root / "content";
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& dir = ContentCopy();
    {
        std::ofstream(dir / "fuzz.scene.json", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    cs::World world;
    cs::ContentLibrary library(world, dir);
    (void)library.LoadScene("fuzz.scene.json");
    return 0;
}
