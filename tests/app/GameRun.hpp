#pragma once
// Running the built game as a child process and reading its state dump.
#include <array>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

namespace cs::test {

inline const std::string kGameBinary = COUCHSIDE_BINARY_DIR "/src/app/couchside";
inline const std::string kGameContent = COUCHSIDE_SOURCE_DIR "/content";
inline const std::string kGameScripts = COUCHSIDE_SOURCE_DIR "/tests/app/scripts/";

/// The command's standard output, whole.
inline std::string RunGame(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    pclose(pipe);
    return out;
}

/// The first component of `type` on a dumped object, or null.
inline const nlohmann::json* FindComponent(const nlohmann::json& object, const std::string& type) {
    for (const nlohmann::json& c : object["components"])
        if (c["type"] == type) return &c;
    return nullptr;
}

}  // namespace cs::test
