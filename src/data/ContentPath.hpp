#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace cs {

/// Paths named in content (sprites, templates, assets, controllers) are relative to the content
/// folder and may not leave it.
class ContentPath {
public:
    /// Why `relative` cannot name a file inside the content folder, or "" when it can.
    static std::string Problem(std::string_view relative);
    /// The file `relative` names, or "" with `problem` set (escaping path, missing file).
    static std::filesystem::path Resolve(const std::filesystem::path& contentDir,
                                         std::string_view relative, std::string& problem);
    /// `file` as messages show it: "content/clinic/clinic.scene.json" for a file in the
    /// content folder (named by the folder's own name), else as given.
    static std::string Display(const std::filesystem::path& contentDir,
                               const std::filesystem::path& file);
};

}  // namespace cs
