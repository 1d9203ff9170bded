// The log keeps its recent lines' text in one buffer written round and round: what Recent()
// holds must always be the newest lines, whole and in order, however the buffer wraps.
#include <string>

#include <gtest/gtest.h>

#include "platform/services/Log.hpp"

namespace cs {
namespace {

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        Log::ClearRecent();
    }
    void TearDown() override { Log::ClearRecent(); }
};

// Line i: its number, then filler of a length that varies from line to line (some empty).
std::string Line(int i, int spread) {
    if (i % 11 == 0) return std::string();
    return std::to_string(i) + ":" + std::string(static_cast<std::size_t>(i * 37 % spread), 'x');
}

TEST_F(LogTest, RecentIsAlwaysTheNewestLinesWholeAndInOrder) {
    struct Case {
        int lines;
        int spread;  // filler lengths 0..spread-1
    };
    // Short lines hit the 4,096-line limit first; long ones wrap the text buffer many times.
    for (const Case c : {Case{10000, 40}, Case{6000, 700}, Case{300, 30000}}) {
        Log::ClearRecent();
        for (int i = 0; i < c.lines; ++i) {
            Log::Info(Line(i, c.spread));
            ASSERT_EQ(Log::Recent().back().message, Line(i, c.spread)) << i;
        }
        const auto& recent = Log::Recent();
        ASSERT_FALSE(recent.empty());
        EXPECT_LE(recent.size(), 4096u);
        const int first = c.lines - static_cast<int>(recent.size());
        std::size_t bytes = 0;
        for (std::size_t k = 0; k < recent.size(); ++k) {
            EXPECT_EQ(recent[k].message, Line(first + static_cast<int>(k), c.spread))
                << "spread " << c.spread << ", entry " << k;
            bytes += recent[k].message.size();
        }
        EXPECT_LE(bytes, std::size_t{256} * 1024) << c.spread;
        if (c.spread > 1000) {
            EXPECT_GT(bytes, std::size_t{128} * 1024) << "the buffer is used";
        }
        EXPECT_EQ(Log::CountAtLeast(LogLevel::Info), static_cast<std::size_t>(c.lines));
    }
}

TEST_F(LogTest, AnOversizedLineKeepsItsStartAndTheLogGoesOn) {
    Log::Warning("before");
    const std::string huge = "start" + std::string(300 * 1024, 'y');
    Log::Error(huge);
    ASSERT_EQ(Log::Recent().size(), 1u) << "the huge line took the whole buffer";
    EXPECT_EQ(Log::Recent().back().level, LogLevel::Error);
    EXPECT_EQ(Log::Recent().back().message, std::string_view(huge).substr(0, 256 * 1024));
    Log::Info("after");
    ASSERT_EQ(Log::Recent().size(), 1u);
    EXPECT_EQ(Log::Recent().back().message, "after");
    EXPECT_EQ(Log::CountAtLeast(LogLevel::Warning), 2u);
}

TEST_F(LogTest, ALineOfTheLogsOwnCanBeLoggedAgain) {
    const std::string first = "first " + std::string(200, 'f');
    Log::Info(first);
    // Nearly fill the buffer behind it; a few more of the first line then fit before its end,
    // and the one after that goes back to the start, onto the very text it copies.
    const std::string filler(1000, 'z');
    while (Log::Recent().size() < 262) Log::Info(filler);
    ASSERT_EQ(Log::Recent().front().message, first);
    int repeats = 0;
    while (Log::Recent().front().message == first) {
        ASSERT_LT(++repeats, 20) << "the buffer never came round";
        Log::Info(Log::Recent().front().message);
        ASSERT_EQ(Log::Recent().back().message, first) << repeats;
    }
    EXPECT_GT(repeats, 1);
    EXPECT_EQ(Log::Recent().front().message, filler);
}

}  // namespace
}  // namespace cs
