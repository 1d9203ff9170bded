/*
 * Checks that StrictJson::Parse keeps object keys in their written order, and that text it refuses
 * yields a null document plus an error message naming the place and what was found there.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/services/StrictJson.hpp"

namespace cs {
namespace {

TEST(StrictJsonTest, KeepsOrderAndRefusesWhatTheLibraryWouldLetThrough) {
    JsonTextError error;
    const auto doc = StrictJson::Parse(R"({"b": [1, 2.5, "x", null], "a": {"c": true}})", error);
    ASSERT_FALSE(error) << error.Message();
    EXPECT_EQ(doc.dump(), R"({"b":[1,2.5,"x",null],"a":{"c":true}})");

    // Places are JSON Pointers: in the key x~/y the ~ is written ~0 and the / is written ~1,
    // giving /x~0~1y, and list entries count from 0.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"a": 1, "a": 2})", R"(/a: expected each key once in an object, found "a" again)"},
        {R"({"x~/y": {"k": [0, {"k": 1, "k": 1}]}})",
         R"(/x~0~1y/k/1/k: expected each key once in an object, found "k" again)"},
        {R"([1, 1e400])",
         "/1: expected a number within the float range (about ±3.4e38), found 1e400"},
        {R"({"big": 4e38})",
         "/big: expected a number within the float range (about ±3.4e38), found 4e38"},
        {std::string(129, '[') + std::string(129, ']'),
         "expected lists and objects nested at most 128 deep, found deeper nesting"},
        {"{} x",
         "expected valid JSON, found a parse error at line 1, column 4: syntax error while "
         "parsing value - invalid literal; last read: '{} x'; expected end of input"},
    };
    for (const auto& [text, message] : cases) {
        const auto refused = StrictJson::Parse(text, error);
        EXPECT_TRUE(refused.is_null());
        EXPECT_EQ(error.Message(), message) << text;
    }
    // The depth limit counts open lists and objects: 128 of them still parse.
    StrictJson::Parse(std::string(128, '[') + std::string(128, ']'), error);
    // error still held the last refusal before this call, so this also shows that a successful
    // parse clears it.
    EXPECT_FALSE(error) << error.Message();
}

}  // namespace
}  // namespace cs
