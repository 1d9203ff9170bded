/*
 * Holds the value rules that stores share: reading an int as a float or the reverse, and refusing
 * floats that are not finite. The key sets passed in by the caller limit only the logging, so
 * conversion and refusal still happen on each call.
 */
#include "platform/prefs/PrefsStore.hpp"

#include <cmath>
#include <limits>

#include "platform/services/Log.hpp"

namespace cs {

namespace {

void WarnOnce(std::string_view key, const char* stored, const char* read,
              std::set<std::string, std::less<>>& warned) {
    if (warned.find(key) != warned.end()) return;
    warned.emplace(key);
    Log::Warning("Saved key \"" + std::string(key) + "\" holds " + stored + " but is read as " +
                 read + "; its value is converted.");
}

}  // namespace

std::int32_t PrefsStore::AsInt(std::string_view key, const Value& value,
                               std::set<std::string, std::less<>>& warned) {
    if (const auto* i = std::get_if<std::int32_t>(&value)) return *i;
    WarnOnce(key, "a float", "an int", warned);
    const float f = std::get<float>(value);
    // NaN would fail both range comparisons below and reach the integer cast, which is undefined
    // for it.
    if (std::isnan(f)) return 0;
    // The limits are doubles because a float cannot hold 2147483647 exactly. Clamping comes before
    // the cast: 3e9 gives 2147483647, while 2.5 rounds away from zero to 3.
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    const double r = std::round(static_cast<double>(f));
    return r <= lo   ? std::numeric_limits<std::int32_t>::min()
           : r >= hi ? std::numeric_limits<std::int32_t>::max()
                     : static_cast<std::int32_t>(r);
}

float PrefsStore::AsFloat(std::string_view key, const Value& value,
                          std::set<std::string, std::less<>>& warned) {
    if (const auto* f = std::get_if<float>(&value)) return *f;
    WarnOnce(key, "an int", "a float", warned);
    // Beyond 2^24 a float cannot hold every int, so 16777217 reads as 16777216.
    return static_cast<float>(std::get<std::int32_t>(value));
}

bool PrefsStore::Storable(std::string_view key, float value,
                          std::set<std::string, std::less<>>& refused) {
    if (std::isfinite(value)) return true;
    if (refused.find(key) == refused.end()) {
        refused.emplace(key);
        Log::Warning("Saved key \"" + std::string(key) + "\" was not changed: " +
                     (std::isnan(value) ? "NaN"
                      : value > 0       ? "inf"
                                        : "-inf") +
                     " is not a finite number, so the key keeps its last value.");
    }
    return false;
}

}  // namespace cs
