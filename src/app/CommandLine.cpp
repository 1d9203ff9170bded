/*
 * Turns the program's arguments into an Args, or into one message that says what was wrong.
 * ParseArgs goes through them once from left to right, with small lambdas that take an option's
 * value, check its form and range, and word the error. The first mistake ends the parse, so
 * nothing half-filled gets out. Rules that join several options are checked after the loop, which
 * lets the options come in any order.
 */
#include "app/CommandLine.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace cs {
namespace {

namespace fs = std::filesystem;

// The world runs at most this many fixed steps per frame and drops the rest, so a longer
// frame would slow physics down without a word.
constexpr double kMaxDt = 0.16;
// Far beyond any soak or replay, and small enough that the frame count stays exact.
constexpr double kMaxSeconds = 1e6;

// Beyond any screen's edge: a larger inset is a typing error.
constexpr double kMaxInset = 2000.0;
// Both limits apply to the width and the height alike.
constexpr std::uint64_t kMinWindow = 120;  // below this the HUD alone does not fit
constexpr std::uint64_t kMaxWindow = 8192;

// A finite decimal number, the whole text ("inf", "nan", " 1" and "1x" are not).
bool ParseNumber(std::string_view text, double& out) {
    // from_chars stops at the first character it cannot use, so the end is compared too. "12x"
    // leaves 12 in out and still returns false, so out means nothing after a refusal. Empty text
    // is refused as well.
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

// Being unsigned, it refuses "-1", and a number past 64 bits fails through ec instead of wrapping
// round.
bool ParseWhole(std::string_view text, std::uint64_t& out) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// to_string writes six decimals, so 0.16 comes as "0.160000" and is cut to "0.16". The point stops
// the cut from reaching whole digits: "1000000.000000" becomes "1000000." and then "1000000".
std::string Shown(double x) {
    std::string s = std::to_string(x);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
}

}  // namespace

// error is written only on failure, so a caller that tests it must pass it in empty. An option
// given twice keeps its last value.
std::optional<Args> ParseArgs(int argc, const char* const* argv, std::string& error) {
    Args args;
    bool framesGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Moves the loop's own i past the value. Whatever follows is taken, even if it looks like
        // an option: "--scene --bot" names a scene called "--bot".
        auto value = [&]() -> std::optional<std::string_view> {
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return std::nullopt;
            }
            return std::string_view(argv[++i]);
        };
        // Returns false so that number and whole can report and refuse in one statement.
        auto fail = [&](const std::string& expected, std::string_view found) {
            error = std::string(arg) + ": expected " + expected + ", found \"" +
                    std::string(found) + "\"";
            return false;
        };
        // Both ends of the range are allowed. out may be overwritten even when the value is
        // refused.
        auto number = [&](double low, double high, const char* unit, double& out) -> bool {
            const auto v = value();
            if (!v) return false;
            if (!ParseNumber(*v, out) || out < low || out > high)
                return fail(std::string("a number of ") + unit + " from " + Shown(low) + " to " +
                                Shown(high),
                            *v);
            return true;
        };
        auto whole = [&](std::uint64_t low, std::uint64_t high, std::uint64_t& out) -> bool {
            const auto v = value();
            if (!v) return false;
            if (!ParseWhole(*v, out) || out < low || out > high)
                return fail(
                    "a whole number from " + std::to_string(low) + " to " + std::to_string(high),
                    *v);
            return true;
        };
        if (arg == "--headless") {
            args.headless = true;
        } else if (arg == "--bot") {
            args.bot = true;
        } else if (arg == "--help" || arg == "-h") {
            args.help = true;
        } else if (arg == "--scene" || arg == "--save-dir" || arg == "--content" ||
                   arg == "--input" || arg == "--dump-state" || arg == "--screenshot" ||
                   arg == "--report") {
            const auto v = value();
            if (!v) return std::nullopt;
            if (v->empty()) {
                fail("a path", *v);
                return std::nullopt;
            }
            if (arg == "--scene") args.scene = fs::path(*v);
            if (arg == "--save-dir") args.saveDir = fs::path(*v);
            if (arg == "--content") args.contentDir = fs::path(*v);
            if (arg == "--input") args.inputScript = fs::path(*v);
            if (arg == "--dump-state") args.dumpState = std::string(*v);
            if (arg == "--screenshot") args.screenshot = fs::path(*v);
            if (arg == "--report") args.report = fs::path(*v);
        } else if (arg == "--seconds") {
            if (!number(0.0, kMaxSeconds, "seconds", args.seconds)) return std::nullopt;
        } else if (arg == "--frames") {
            std::uint64_t frames = 0;
            if (!whole(1, 100000, frames)) return std::nullopt;
            args.frames = static_cast<int>(frames);
            framesGiven = true;
        } else if (arg == "--dt") {
            double dt = 0.0;
            if (!number(1e-4, kMaxDt, "seconds", dt)) return std::nullopt;
            args.dt = static_cast<float>(dt);
        } else if (arg == "--dt-max") {
            double dtMax = 0.0;
            if (!number(1e-4, kMaxDt, "seconds", dtMax)) return std::nullopt;
            args.dtMax = static_cast<float>(dtMax);
        } else if (arg == "--safe-area") {
            const auto v = value();
            if (!v) return std::nullopt;
            // With two values given, left and right stay 0.
            std::array<float, 4> edges{};
            std::size_t count = 0, at = 0;
            bool ok = true;
            // at may equal the size, so a trailing comma yields an empty last piece, which is
            // refused. "40,20" gives "40" with at moving to 3, then "20" with at moving to 6, past
            // the size of 5.
            while (ok && at <= v->size()) {
                const std::size_t comma = std::min(v->find(',', at), v->size());
                double edge = 0.0;
                // The count is tested first, so a fifth value ends the loop before it could be
                // stored outside the array.
                ok = count < edges.size() && ParseNumber(v->substr(at, comma - at), edge) &&
                     edge >= 0.0 && edge <= kMaxInset;
                if (ok) edges[count++] = static_cast<float>(edge);
                at = comma + 1;
            }
            if (!ok || (count != 2 && count != 4)) {
                fail("two or four pixel counts from 0 to 2000, top,bottom[,left,right]", *v);
                return std::nullopt;
            }
            args.safeArea = edges;
        } else if (arg == "--window") {
            const auto v = value();
            if (!v) return std::nullopt;
            const std::size_t x = v->find('x');
            std::uint64_t w = 0, h = 0;
            // The npos test has to come first, as x + 1 would wrap to 0. In "800x600x2" the second
            // part is "600x2", which is no whole number.
            if (x == std::string_view::npos || !ParseWhole(v->substr(0, x), w) ||
                !ParseWhole(v->substr(x + 1), h) || w < kMinWindow || w > kMaxWindow ||
                h < kMinWindow || h > kMaxWindow) {
                fail("WIDTHxHEIGHT, each a whole number of pixels from " +
                         std::to_string(kMinWindow) + " to " + std::to_string(kMaxWindow),
                     *v);
                return std::nullopt;
            }
            args.window = {static_cast<int>(w), static_cast<int>(h)};
        } else if (arg == "--seed") {
            if (!whole(0, std::numeric_limits<std::uint64_t>::max(), args.seed))
                return std::nullopt;
        } else {
            error = "unknown argument \"" + std::string(arg) + "\"";
            return std::nullopt;
        }
    }
    if (args.headless && args.screenshot) {
        error = "--screenshot needs a window; it cannot be taken with --headless";
        return std::nullopt;
    }
    if (args.bot && args.inputScript) {
        error = "--bot plays by itself; it cannot replay --input as well";
        return std::nullopt;
    }
    if (args.report && !args.bot) {
        error = "--report writes the autoplayer's timeline; it needs --bot";
        return std::nullopt;
    }
    // A given --dt-max is at least 0.0001, so one above 0 was asked for. Equal to --dt is allowed.
    if (args.dtMax > 0.0f && (!args.headless || args.dtMax < args.dt)) {
        error = args.headless ? "--dt-max must not be below --dt"
                              : "--dt-max varies the headless frame time; it needs --headless";
        return std::nullopt;
    }
    // args.frames holds a number either way, so the flag is what tells that it was given.
    if (framesGiven && !args.screenshot) {
        error = "--frames counts the frames before a screenshot; it needs --screenshot";
        return std::nullopt;
    }
    return args;
}

}  // namespace cs
