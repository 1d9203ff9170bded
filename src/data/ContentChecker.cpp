#include "data/ContentChecker.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "data/ContentLibrary.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/scene/ComponentType.hpp"
#include "platform/scene/World.hpp"

namespace cs {
namespace fs = std::filesystem;

namespace {

const AssetType* AssetFolder(const fs::path& rel) {
    const std::string first = rel.begin()->generic_string();
    for (const AssetType* t : TypeRegistry::Assets())
        if (t->folder == first) return t;
    return nullptr;
}

std::string CheckParses(const fs::path& file, const std::string& shown) {
    std::ifstream in(file, std::ios::binary);
    try {
        const nlohmann::json parsed = nlohmann::json::parse(in);
        (void)parsed;
    } catch (const nlohmann::json::exception& e) {
        std::string what = e.what();
        if (const std::size_t at = what.find("parse error"); at != std::string::npos)
            what = what.substr(at);
        return shown + ": expected valid JSON, found a " + what;
    }
    return {};
}

}  // namespace

std::string ContentChecker::CheckFile(const fs::path& contentDir, const fs::path& file) {
    const fs::path rel = fs::absolute(file).lexically_normal().lexically_relative(
        fs::absolute(contentDir).lexically_normal());
    const std::string relText = rel.generic_string();
    World world;
    ContentLibrary library(world, contentDir);
    if (relText.ends_with(".scene.json")) return library.LoadScene(file).error;
    constexpr std::string_view kTemplates = "templates/", kJson = ".json";
    if (relText.starts_with(kTemplates))
        return library
            .LoadTemplate(relText.substr(kTemplates.size(),
                                         relText.size() - kTemplates.size() - kJson.size()))
            .error;
    if (const AssetType* type = AssetFolder(rel)) {
        if (std::distance(rel.begin(), rel.end()) != 2)
            return library.DisplayPath(file) + ": expected a data asset directly in " +
                   std::string(type->folder) + "/, found one in a subfolder";
        return library.LoadAsset(*type, file.stem().string()).error;
    }
    if (relText.starts_with("anim/")) {
        std::ifstream in(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        return AnimatorController::Parse(text, library.DisplayPath(file)).error;
    }
    // Files no loader reads here (input scripts, fragments) must at least be valid JSON.
    return CheckParses(file, library.DisplayPath(file));
}

ContentChecker::Report ContentChecker::CheckFolder(const fs::path& contentDir) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(contentDir, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    Report report;
    report.filesChecked = files.size();
    for (const fs::path& file : files)
        if (std::string error = CheckFile(contentDir, file); !error.empty())
            report.errors.push_back(std::move(error));
    return report;
}

}  // namespace cs
