// A save file (progress.db) with any bytes in it: read by the store reader, then opened as the
// game opens it, read back whole and written to once.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/prefs/SqlitePrefs.hpp"

namespace fs = std::filesystem;

namespace {
// The store hands the game finite numbers only, whatever the file holds.
void RequireFinite(const std::vector<cs::PrefsStore::Entry>& entries) {
    for (const cs::PrefsStore::Entry& e : entries)
        if (const float* f = std::get_if<float>(&e.value); f && !std::isfinite(*f))
            __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path dir =
        fs::temp_directory_path() / ("couchside-fuzz-store-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        std::ofstream(dir / cs::SqlitePrefs::kFileName, std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::vector<cs::PrefsStore::Entry> entries;
    std::string error;
    if (!cs::SqlitePrefs::ReadFile(dir / cs::SqlitePrefs::kFileName, entries, error) &&
        error.empty())
        __builtin_trap();  // a refusal always says why
    RequireFinite(entries);
    std::string message;
    {
        const std::unique_ptr<cs::PrefsStore> store = cs::SqlitePrefs::Open(dir, message);
        if (!store) __builtin_trap();  // the game always gets a store, in memory at worst
        const std::vector<cs::PrefsStore::Entry> all = store->All();
        RequireFinite(all);
        for (const cs::PrefsStore::Entry& e : all) (void)store->HasKey(e.key);
        (void)store->GetInt("Money");
        (void)store->GetFloat("playerX");
        store->SetInt("Money", 1);
        store->Flush();
        if (store->GetInt("Money") != 1) __builtin_trap();
    }
    return 0;
}
