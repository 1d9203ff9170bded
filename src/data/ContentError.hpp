#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace cs {

/// Content is parsed keeping the authored key order, so the first fault reported is the first
/// one in the file.
using ContentJson = nlohmann::ordered_json;

/// A content file that cannot be loaded. Thrown only inside the loaders, which hand the
/// message back as a value: "<file>: <JSON path>: expected <what>, found <what>".
class ContentError : public std::runtime_error {
public:
    explicit ContentError(const std::string& message) : std::runtime_error(message) {}
    ContentError(std::string_view file, std::string_view path, std::string_view expected,
                 std::string_view found)
        : std::runtime_error(Format(file, path, expected, found)) {}

    static std::string Format(std::string_view file, std::string_view path,
                              std::string_view expected, std::string_view found) {
        std::string m(file);
        m += ": ";
        if (!path.empty()) (m += path) += ": ";
        ((m += "expected ") += expected) += ", found ";
        return m += found;
    }
};

}  // namespace cs
