// A store's first write of a key (a purchase, a hire, a new level) allocates nothing on the
// frame's thread, in memory or on disk, and every key still reads back, also past the room the
// store set aside for keys.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/prefs/MemoryPrefs.hpp"
#include "platform/prefs/PrefsTable.hpp"
#include "platform/prefs/SqlitePrefs.hpp"
#include "platform/services/Log.hpp"
#include "support/AllocationCounter.hpp"

namespace cs::test {
namespace {
namespace fs = std::filesystem;

fs::path Scratch() {
    const char* tmp = std::getenv("TEST_TMPDIR");
    const fs::path dir = fs::path(tmp ? tmp : "/tmp") / ("store_write_" + std::to_string(getpid()));
    fs::remove_all(dir);
    return dir;
}

/// Keys as the clinic spells them, short and long (past the length a string holds inline).
std::vector<std::string> Keys(int from, int to) {
    std::vector<std::string> keys;
    for (int i = from; i < to; ++i)
        keys.push_back(i % 2 == 0 ? "k" + std::to_string(i)
                                  : "AssistantUnlockedInRoom" + std::to_string(i));
    return keys;
}

TEST(StoreWrites, AKeyWrittenForTheFirstTimeAllocatesNothingAndEveryKeyReadsBack) {
    Log::SetQuiet(true);
    const fs::path dir = Scratch();
    struct Case {
        const char* name;
        std::unique_ptr<PrefsStore> store;
    };
    Case cases[2] = {{"memory", std::make_unique<MemoryPrefs>()},
                     {"file", SqlitePrefs::Open(dir, {}).store}};
    ASSERT_NE(dynamic_cast<SqlitePrefs*>(cases[1].store.get()), nullptr);
    constexpr int kFirst = static_cast<int>(PrefsTable::kDefaultKeys) / 2;
    constexpr int kAll = static_cast<int>(PrefsTable::kDefaultKeys) * 4;  // past the set-aside room
    const std::vector<std::string> first = Keys(0, kFirst), rest = Keys(kFirst, kAll);
    for (Case& c : cases) {
        PrefsStore& store = *c.store;
        {
            AllocationScope scope;
            for (int i = 0; i < kFirst; ++i) {
                if (i % 3 == 0)
                    store.SetFloat(first[static_cast<std::size_t>(i)],
                                   static_cast<float>(i) + 0.5f);
                else
                    store.SetInt(first[static_cast<std::size_t>(i)], i);
                store.EndFrame();
            }
            EXPECT_EQ(scope.Count(), 0u) << c.name;
        }
        for (int i = kFirst; i < kAll; ++i)
            store.SetInt(rest[static_cast<std::size_t>(i - kFirst)], i);
        for (int i = 0; i < kAll; ++i) {
            const std::string& key = i < kFirst ? first[static_cast<std::size_t>(i)]
                                                : rest[static_cast<std::size_t>(i - kFirst)];
            ASSERT_TRUE(store.HasKey(key)) << c.name << " " << key;
            if (i < kFirst && i % 3 == 0)
                EXPECT_EQ(store.GetFloat(key), static_cast<float>(i) + 0.5f)
                    << c.name << " " << key;
            else
                EXPECT_EQ(store.GetInt(key), i) << c.name << " " << key;
        }
        const std::vector<PrefsStore::Entry> all = store.All();
        ASSERT_EQ(all.size(), static_cast<std::size_t>(kAll)) << c.name;
        for (std::size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1].key, all[i].key);
        EXPECT_FALSE(store.HasKey("k1"));  // an odd number is spelt long
    }
    // What the file store was handed is what it saved.
    ASSERT_TRUE(cases[1].store->WaitSaved());
    cases[1].store.reset();
    std::vector<PrefsStore::Entry> saved;
    std::string error;
    ASSERT_TRUE(SqlitePrefs::ReadFile(dir / SqlitePrefs::kFileName, saved, error)) << error;
    EXPECT_EQ(saved.size(), static_cast<std::size_t>(kAll));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace cs::test
