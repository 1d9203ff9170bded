/*
 * Gives a test its own content folder on disk with a world and library over it, writes files
 * there, loads scenes from it and removes it all at the end.
 */
#include "ContentFixture.hpp"

#include <atomic>
#include <fstream>
#include <stdexcept>

#include <unistd.h>

#include "platform/scene/GameObject.hpp"

namespace cs::test {
namespace fs = std::filesystem;

ContentFixture::ContentFixture() {
    // The process id separates test processes running side by side; the counter separates fixtures
    // within one process.
    static std::atomic<int> counter{0};
    root_ = fs::temp_directory_path() /
            ("couchside-content-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    dir_ = root_ / "content";
    fs::create_directories(dir_);
    world_ = std::make_unique<World>();
    library_ = std::make_unique<ContentLibrary>(*world_, dir_);
}

ContentFixture::~ContentFixture() {
    world_.reset();  // components first: assets outlive them
    library_.reset();
    // With an error_code a failed removal is ignored instead of thrown, which would end the
    // program from a destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void ContentFixture::Write(std::string_view relative, std::string_view text) const {
    const fs::path file = dir_ / fs::path(relative);
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::string ContentFixture::LoadSceneText(std::string_view text) {
    Write("scene.scene.json", text);
    return library_->LoadScene("scene.scene.json").error;
}

GameObject& ContentFixture::Find(std::string_view path) const {
    GameObject* o = world_->FindByPath(path);
    if (!o) throw std::runtime_error("no object at " + std::string(path));
    return *o;
}

}  // namespace cs::test
