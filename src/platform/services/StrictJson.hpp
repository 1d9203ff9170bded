#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace cs {

/// What is wrong with a JSON text, in the parts the content messages are made of:
/// "<path>: expected <expected>, found <found>". `path` is a JSON pointer, or "" for the text.
struct JsonTextError {
    std::string path;
    std::string expected;
    std::string found;
    explicit operator bool() const { return !expected.empty(); }
    /// "<path>: expected <expected>, found <found>", without the path when it is "".
    std::string Message() const;
};

/// Parses JSON read from outside (content, input scripts) more strictly than the library does:
/// a key twice in one object, lists and objects nested deeper than `maxDepth` (which would
/// exhaust the stack of whatever walks the tree) and numbers beyond the float range (every
/// number the game reads lands in a float or an int) are errors, never exceptions. Keys keep
/// their authored order.
class StrictJson {
public:
    static constexpr std::size_t kMaxDepth = 128;

    /// The parsed document; `error` is set (and the document null) when the text is refused.
    static nlohmann::ordered_json Parse(std::string_view text, JsonTextError& error,
                                        std::size_t maxDepth = kMaxDepth);
};

}  // namespace cs
