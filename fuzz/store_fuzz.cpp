// A save file (progress.db) with any bytes in it: opened, read back whole, written to once.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/prefs/SqlitePrefs.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path dir =
        fs::temp_directory_path() / ("couchside-fuzz-store-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        std::ofstream(dir / cs::SqlitePrefs::kFileName, std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::string message;
    {
        const std::unique_ptr<cs::PrefsStore> store = cs::SqlitePrefs::Open(dir, message);
        if (!store) __builtin_trap();  // the game always gets a store, in memory at worst
        for (const cs::PrefsStore::Entry& e : store->All()) (void)store->HasKey(e.key);
        (void)store->GetInt("Money");
        (void)store->GetFloat("playerX");
        store->SetInt("Money", 1);
        store->Flush();
        if (store->GetInt("Money") != 1) __builtin_trap();
    }
    return 0;
}
