// couchside-content-check [CONTENT_DIR]: loads every scene, template and data asset under the
// content folder (default ./content) and prints one message per broken file; exits 1 if any.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/GameTypes.hpp"
#include "data/ContentChecker.hpp"

int main(int argc, char** argv) {
    cs::RegisterGameTypes();
    const std::string arg = argc == 2 ? argv[1] : "";
    if (argc > 2 || arg == "--help" || arg == "-h") {
        std::printf("usage: couchside-content-check [CONTENT_DIR]   (default: ./content)\n");
        return argc > 2 ? 2 : 0;
    }
    const std::filesystem::path dir = argc == 2 ? arg : "content";
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        std::fprintf(stderr, "couchside-content-check: %s is not a folder\n", dir.string().c_str());
        return 2;
    }
    const cs::ContentChecker::Report report = cs::ContentChecker::CheckFolder(dir);
    for (const std::string& error : report.errors) std::fprintf(stderr, "%s\n", error.c_str());
    std::printf("%zu content files checked, %zu with errors\n", report.filesChecked,
                report.errors.size());
    return report.errors.empty() ? 0 : 1;
}
