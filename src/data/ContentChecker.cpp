/*
 * Finds the .json files of a content folder and tries each with the loader its path calls for,
 * collecting messages instead of stopping at the first fault. CheckFolder gathers and sorts the
 * paths, then hands them one by one to CheckFile. CheckFile builds a new World and ContentLibrary
 * per call, so a partial tree or cached asset from one file cannot affect the next. The price is
 * that a template or asset used by several files is loaded again for each.
 */
#include "data/ContentChecker.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "data/ContentError.hpp"
#include "data/ContentLibrary.hpp"
#include "data/ContentPath.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/scene/ComponentType.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/StrictJson.hpp"

namespace cs {
namespace fs = std::filesystem;

namespace {

// Matches the first element of the path with the registered asset folders; null means the file is
// not in one of them. `rel` must have at least one element, since its first is read without a
// test.
const AssetType* AssetFolder(const fs::path& rel) {
    const std::string first = rel.begin()->generic_string();
    for (const AssetType* t : TypeRegistry::Assets())
        if (t->folder == first) return t;
    return nullptr;
}

std::string CheckParses(const fs::path& file, const std::string& shown) {
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A failed open sets the fail bit without the end-of-file bit, and that is the case reported
    // here.
    if (!in && !in.eof()) return shown + ": expected a readable file, found none";
    JsonTextError error;
    StrictJson::Parse(text, error);
    return error ? ContentError::Format(shown, error.path, error.expected, error.found) : "";
}

}  // namespace

std::string ContentChecker::CheckFile(const fs::path& contentDir, const fs::path& file) {
    // Both paths are made absolute and normalised first, so "content" and
    // "content/clinic/../templates/a.json" still give "templates/a.json". This works on the text
    // of the paths and does not resolve symlinks.
    const fs::path rel = fs::absolute(file).lexically_normal().lexically_relative(
        fs::absolute(contentDir).lexically_normal());
    const std::string relText = rel.generic_string();
    World world;
    ContentLibrary library(world, contentDir);
    // Tested before the folder rules, so a scene file is loaded as a scene wherever it lies.
    if (relText.ends_with(".scene.json")) return library.LoadScene(file).error;
    constexpr std::string_view kTemplates = "templates/", kJson = ".json";
    // Cuts the folder and the extension off to get the template's name: "templates/ui/Coin.json"
    // has 22 characters, less 10 and 5 leaves the 7 of "ui/Coin". The file must end in ".json", as
    // those from CheckFolder do.
    if (relText.starts_with(kTemplates))
        return library
            .LoadTemplate(relText.substr(kTemplates.size(),
                                         relText.size() - kTemplates.size() - kJson.size()))
            .error;
    if (const AssetType* type = AssetFolder(rel)) {
        // Two elements are the folder and the file name. LoadAsset gets just the stem, so a file
        // in a subfolder would be looked up as a different path.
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
    // Walked by hand, one folder at a time, so that a folder or file that cannot be read is one
    // message among the others instead of the end of the walk.
    std::vector<std::pair<fs::path, std::string>> found;  // a file to check, or a fault
    const auto shown = [&](const fs::path& p) { return ContentPath::Display(contentDir, p); };
    std::vector<fs::path> folders{contentDir};
    while (!folders.empty()) {
        // Taking folders from the back makes the walk depth-first; the order does not matter,
        // because the results are sorted below.
        const fs::path folder = std::move(folders.back());
        folders.pop_back();
        std::error_code ec;
        fs::directory_iterator it(folder, ec), end;
        // A failed open or step sets `ec` and ends the loop; the files found before it stay in the
        // list and the fault is added after.
        for (; !ec && it != end; it.increment(ec)) {
            const fs::directory_entry& entry = *it;
            std::error_code typeEc;
            // Symlinked folders are not entered, so a link to a parent cannot make the walk
            // endless.
            if (entry.is_directory(typeEc) && !entry.is_symlink(typeEc)) {
                folders.push_back(entry.path());
            } else if (entry.path().extension() == ".json") {
                const bool regular = entry.is_regular_file(typeEc);
                if (typeEc)
                    found.emplace_back(entry.path(), shown(entry.path()) +
                                                         ": expected a readable file, found an "
                                                         "error: " +
                                                         typeEc.message());
                else if (regular)
                    found.emplace_back(entry.path(), "");
            }
        }
        if (ec)
            found.emplace_back(
                folder,
                shown(folder) + ": expected a readable folder, found an error: " + ec.message());
    }
    // Directory order is up to the file system; sorting by path makes the report the same from run
    // to run.
    std::sort(found.begin(), found.end());
    Report report;
    for (const auto& [path, fault] : found) {
        // An unreadable folder adds an error but normally not to the count: four good files, one
        // broken file and one such folder give filesChecked 5 and two errors.
        if (path.extension() == ".json") ++report.filesChecked;
        std::string error = fault.empty() ? CheckFile(contentDir, path) : fault;
        if (!error.empty()) report.errors.push_back(std::move(error));
    }
    return report;
}

}  // namespace cs
