#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

/// The words of messages about JSON from outside, shared by every reader of it.
namespace JsonWords {
/// A value as the file has it, shortened when long ("an object" for objects): the "found" part.
std::string Shown(const nlohmann::ordered_json& value);
/// The first key of `object` outside `known`, refused as the scene loader refuses one:
/// "<path>/<key>: expected a key of <what> (a, b and c), found an unknown key "k" (did you mean
/// ...)". Empty when every key is known.
JsonTextError UnknownKey(const nlohmann::ordered_json& object, const std::string& path,
                         std::string_view what, const std::vector<std::string_view>& known);
}  // namespace JsonWords

}  // namespace cs
