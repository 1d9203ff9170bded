/*
 * Feeds made-up command lines to ParseArgs and checks both of its outcomes: the parsed options, or
 * an empty result with a message in the error string. The tests go through Parse, which puts a
 * program name in front of the words as a real command line has. Refusals are compared with the
 * full text of the message, so a change of wording or of a limit in the parser has to be made here
 * too. The accepted lines check exact values, and what an option holds when it is not given.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.hpp"

namespace cs {
namespace {

// The words are taken by value because the program name is inserted in front of them. Unlike
// main's argv, this array has no null pointer after the last word, so the parser must stop at the
// count it is given.
std::optional<Args> Parse(std::vector<const char*> words, std::string& error) {
    words.insert(words.begin(), "couchside");
    return ParseArgs(static_cast<int>(words.size()), words.data(), error);
}

TEST(CommandLineTest, NonsenseIsRefusedWithWhatEachOptionTakes) {
    // Each case breaks one rule. 1e19 is finite but out of range, " 5" and "5s" show that the
    // entire word has to be the number, and 18446744073709551616 is one more than 64 bits hold.
    // Other cases concern pairs: 0.05 and 0.02 are each a valid frame time, yet together they put
    // --dt-max below --dt.
    const std::pair<std::vector<const char*>, std::string> cases[] = {
        {{"--seconds", "inf"},
         R"(--seconds: expected a number of seconds from 0 to 1000000, found "inf")"},
        {{"--seconds", "1e19"},
         R"(--seconds: expected a number of seconds from 0 to 1000000, found "1e19")"},
        {{"--seconds", "nan"},
         R"(--seconds: expected a number of seconds from 0 to 1000000, found "nan")"},
        {{"--seconds", "-1"},
         R"(--seconds: expected a number of seconds from 0 to 1000000, found "-1")"},
        {{"--seconds", " 5"},
         R"(--seconds: expected a number of seconds from 0 to 1000000, found " 5")"},
        {{"--seconds", "5s"},
         R"(--seconds: expected a number of seconds from 0 to 1000000, found "5s")"},
        {{"--dt", "inf"}, R"(--dt: expected a number of seconds from 0.0001 to 0.16, found "inf")"},
        {{"--dt", "1e9"}, R"(--dt: expected a number of seconds from 0.0001 to 0.16, found "1e9")"},
        {{"--dt", "0"}, R"(--dt: expected a number of seconds from 0.0001 to 0.16, found "0")"},
        {{"--dt", "zero"},
         R"(--dt: expected a number of seconds from 0.0001 to 0.16, found "zero")"},
        {{"--headless", "--dt-max", "1"},
         R"(--dt-max: expected a number of seconds from 0.0001 to 0.16, found "1")"},
        {{"--headless", "--dt", "0.05", "--dt-max", "0.02"}, "--dt-max must not be below --dt"},
        {{"--dt-max", "0.05"}, "--dt-max varies the headless frame time; it needs --headless"},
        {{"--seed", "1.5"},
         R"(--seed: expected a whole number from 0 to 18446744073709551615, found "1.5")"},
        {{"--seed", "-1"},
         R"(--seed: expected a whole number from 0 to 18446744073709551615, found "-1")"},
        {{"--seed", "18446744073709551616"},
         R"(--seed: expected a whole number from 0 to 18446744073709551615, found "18446744073709551616")"},
        {{"--frames", "2.5", "--screenshot", "a.png"},
         R"(--frames: expected a whole number from 1 to 100000, found "2.5")"},
        {{"--frames", "10"},
         "--frames counts the frames before a screenshot; it needs --screenshot"},
        {{"--headless", "--screenshot", "a.png"},
         "--screenshot needs a window; it cannot be taken with --headless"},
        {{"--scene", ""}, R"(--scene: expected a path, found "")"},
        {{"--seconds"}, "--seconds needs a value"},
        {{"--frobnicate"}, R"(unknown argument "--frobnicate")"},
    };
    // The error string is new for each case, so a message cannot carry over from the one before.
    for (const auto& [words, message] : cases) {
        std::string error;
        EXPECT_FALSE(Parse(words, error)) << message;
        EXPECT_EQ(error, message);
    }
}

TEST(CommandLineTest, SoundValuesAreTakenExactly) {
    std::string error;
    // The seed is the largest 64-bit value. Read through a double it would round up to 2^64 and be
    // lost, so it has to be parsed as an integer. The lone dash shows that a value may begin with
    // the sign that starts an option.
    const auto args = Parse({"--headless", "--seconds", "28800", "--dt", "0.02", "--seed",
                             "18446744073709551615", "--dump-state", "-"},
                            error);
    ASSERT_TRUE(args) << error;
    EXPECT_TRUE(args->headless);
    EXPECT_EQ(args->seconds, 28800.0);
    EXPECT_FLOAT_EQ(args->dt, 0.02f);
    EXPECT_EQ(args->dtMax, 0.0f) << "a steady frame time unless asked";
    EXPECT_EQ(args->seed, 18446744073709551615ull);
    EXPECT_EQ(args->dumpState, "-");
    const auto varying = Parse({"--headless", "--dt-max", "0.05"}, error);
    ASSERT_TRUE(varying) << error;
    EXPECT_FLOAT_EQ(varying->dtMax, 0.05f);
    const auto shot = Parse({"--screenshot", "a.png", "--frames", "120"}, error);
    ASSERT_TRUE(shot) << error;
    EXPECT_EQ(shot->frames, 120);
}

TEST(CommandLineTest, SafeAreaTakesTwoOrFourPixelCounts) {
    std::string error;
    const auto two = Parse({"--safe-area", "48,34"}, error);
    ASSERT_TRUE(two) << error;
    // The order is top, bottom, left, right. With two counts the last two stay 0, so "48,34"
    // becomes 48, 34, 0, 0.
    EXPECT_EQ(*two->safeArea, (std::array<float, 4>{48, 34, 0, 0}));
    const auto four = Parse({"--safe-area", "48,34,12.5,0"}, error);
    ASSERT_TRUE(four) << error;
    EXPECT_EQ(*four->safeArea, (std::array<float, 4>{48, 34, 12.5f, 0}));
    // Without the option the field is empty rather than four zeros, so a caller can tell "not
    // given" from "no margins".
    EXPECT_FALSE(Parse({}, error)->safeArea);
    const std::string expected =
        "expected two or four pixel counts from 0 to 2000, top,bottom[,left,right], found ";
    // One, three and five counts are refused, as is a gap: "48,,34,0" is not read as three counts,
    // nor is the gap taken as 0. "inf" parses as a float but lies outside the range, and 3000 is
    // above the limit of 2000.
    for (const char* bad :
         {"48", "48,34,1", "1,2,3,4,5", "-1,0", "48,,34,0", "inf,0", "3000,0", ""}) {
        EXPECT_FALSE(Parse({"--safe-area", bad}, error)) << bad;
        EXPECT_EQ(error, "--safe-area: " + expected + "\"" + bad + "\"");
    }
}

TEST(CommandLineTest, WindowTakesWidthByHeightInPixels) {
    std::string error;
    const auto args = Parse({}, error);
    ASSERT_TRUE(args) << error;
    EXPECT_EQ(args->window, (std::array<int, 2>{540, 960})) << "a 9:16 phone unless asked";
    const auto tall = Parse({"--window", "480x1040"}, error);
    ASSERT_TRUE(tall) << error;
    EXPECT_EQ(tall->window, (std::array<int, 2>{480, 1040}));
    const std::string expected =
        "expected WIDTHxHEIGHT, each a whole number of pixels from 120 to 8192, found ";
    // Wrong shape and wrong size share one message. 119 and 8193 lie one pixel outside the limits,
    // and the separator must be a small x.
    for (const char* bad : {"480", "480x", "x960", "480x960x2", "480X960", "-480x960", "119x960",
                            "480x8193", "48.5x960", ""}) {
        EXPECT_FALSE(Parse({"--window", bad}, error)) << bad;
        EXPECT_EQ(error, "--window: " + expected + "\"" + bad + "\"");
    }
}

}  // namespace
}  // namespace cs
