#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cs {

/// The game's command line, read before anything is loaded.
struct Args {
    bool headless = false;
    bool help = false;
    bool bot = false;                             // the autoplayer gives the input
    std::optional<std::filesystem::path> report;  // the autoplayer's timeline, CSV
    std::optional<std::filesystem::path> scene;
    std::optional<std::filesystem::path> saveDir;
    std::optional<std::filesystem::path> contentDir;
    std::optional<std::filesystem::path> inputScript;
    std::optional<std::string> dumpState;  // a file, or "-" for standard output
    std::optional<std::filesystem::path> screenshot;
    int frames = 60;  // frames rendered before a screenshot is taken
    double seconds = 10.0;
    float dt = 1.0f / 60.0f;
    /// Above dt: each headless frame takes a time between dt and this, as on a phone that drops
    /// frames (a repeatable sequence from the seed). 0: every frame takes dt.
    float dtMax = 0.0f;
    std::uint64_t seed = 1;
    /// Screen pixels the HUD keeps clear: top, bottom, left, right (given: the platform's own
    /// safe area is not asked).
    std::optional<std::array<float, 4>> safeArea;
    /// The window's size in pixels, width and height: other phone shapes than 9:16.
    std::array<int, 2> window{540, 960};
};

inline constexpr std::string_view kUsage =
    "usage: couchside [--headless] [--scene FILE] [--save-dir DIR] [--content DIR]\n"
    "                 [--seconds S] [--dt DT [--dt-max DT]] [--seed N] [--input SCRIPT]\n"
    "                 [--dump-state FILE|-] [--screenshot FILE [--frames N]]\n"
    "                 [--bot [--report FILE]] [--safe-area TOP,BOTTOM[,LEFT,RIGHT]]\n"
    "                 [--window WIDTHxHEIGHT]\n";

/// The parsed arguments, or nothing with `error` naming the bad one and what it must be.
std::optional<Args> ParseArgs(int argc, const char* const* argv, std::string& error);

}  // namespace cs
