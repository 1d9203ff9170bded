#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace cs {

/// Checks a whole content folder: every *.scene.json, every template under templates/ and every
/// data asset in its type's folder is loaded, each into a fresh world; animation controllers
/// under anim/ go through the controller parser; any other .json file must at least parse.
class ContentChecker {
public:
    struct Report {
        std::size_t filesChecked = 0;
        std::vector<std::string> errors;  // one message per broken file, in path order
    };
    static Report CheckFolder(const std::filesystem::path& contentDir);
    /// The message for one file under `contentDir`, or "" when it loads.
    static std::string CheckFile(const std::filesystem::path& contentDir,
                                 const std::filesystem::path& file);
};

}  // namespace cs
