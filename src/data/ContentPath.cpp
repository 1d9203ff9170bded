/*
 * Turns paths written in content into files on disk, and files back into text for messages.
 * Resolve first runs the purely textual Problem, then looks for the file on disk, and last
 * compares the canonical forms of file and folder. Callers learn the outcome through `problem`,
 * which is empty on success and otherwise holds a phrase for an error message.
 */
#include "data/ContentPath.hpp"

#include <system_error>

namespace cs {
namespace fs = std::filesystem;

namespace {

fs::path Normal(const fs::path& p) {
    fs::path n = fs::absolute(p).lexically_normal();
    if (n.has_filename()) return n;
    return n.parent_path();  // drop a trailing slash
}

// An empty relative path means there is no way from `dir` to `file`, as with different drives. A
// first step of ".." lies outside; `dir` itself gives "." and counts as inside.
bool IsInside(const fs::path& dir, const fs::path& file) {
    const fs::path rel = file.lexically_relative(dir);
    return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

std::string ContentPath::Problem(std::string_view relative) {
    if (relative.empty()) return "an empty path";
    if (relative.front() == '/' || relative.front() == '\\' || fs::path(relative).is_absolute())
        return "an absolute path";
    if (relative.find('\\') != std::string_view::npos) return "a path with backslashes (use /)";
    std::size_t start = 0;
    // Compares whole steps, so "a/../b" is refused and "a..b" passes. A last step without a slash
    // ends at size(), which also ends the loop.
    while (start <= relative.size()) {
        const std::size_t slash = std::min(relative.find('/', start), relative.size());
        if (relative.substr(start, slash - start) == "..") return "a path leaving content/";
        start = slash + 1;
    }
    return {};
}

fs::path ContentPath::Resolve(const fs::path& contentDir, std::string_view relative,
                              std::string& problem) {
    problem = Problem(relative);
    if (!problem.empty()) return {};
    const fs::path dir = Normal(contentDir);
    fs::path file = dir / fs::path(relative);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        problem = "and " + Display(dir, file) + " does not exist";
        return {};
    }
    // A link inside content/ may still point out of it.
    const fs::path real = fs::weakly_canonical(file, ec);
    const fs::path realDir = fs::weakly_canonical(dir, ec);
    if (ec || !IsInside(realDir, real)) {
        problem = "a path leaving content/";
        return {};
    }
    return file;
}

std::string ContentPath::Display(const fs::path& contentDir, const fs::path& file) {
    const fs::path dir = Normal(contentDir);
    const fs::path f = Normal(file);
    if (!IsInside(dir, f)) return file.generic_string();
    return (dir.filename() / f.lexically_relative(dir)).generic_string();
}

}  // namespace cs
