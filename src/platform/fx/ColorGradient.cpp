/*
 * Evaluates a gradient whose colour and alpha have separate key lists. The constructor sorts both
 * by time, which the binary search in Sample relies on, and Evaluate samples each list and joins
 * the results.
 */
#include "platform/fx/ColorGradient.hpp"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>

namespace cs {
namespace {

template <class Key, class Value>
Value Sample(const std::vector<Key>& keys, float time, GradientMode mode, Value none,
             Value Key::*value) {
    if (keys.empty()) return none;
    // NaN must stop here: it fails each comparison, so the search would return the first key and
    // blending would read the one before it.
    if (std::isnan(time) || time <= keys.front().time) return keys.front().*value;
    if (time >= keys.back().time) return keys.back().*value;
    // First key at or after `time`, so a key's own time gives its own value in both modes.
    const auto next = std::lower_bound(keys.begin(), keys.end(), time,
                                       [](const Key& k, float t) { return k.time < t; });
    if (mode == GradientMode::Fixed || next->time <= time) return (*next).*value;
    const Key& a = *(next - 1);
    const Key& b = *next;
    // The time lies strictly between the two keys, so the divisor is above zero. Keys at 0.2 and
    // 0.6 with time 0.3 give 0.25.
    const float s = (time - a.time) / (b.time - a.time);
    return glm::mix(a.*value, b.*value, s);
}

}  // namespace

ColorGradient::ColorGradient(std::vector<GradientColorKey> colors,
                             std::vector<GradientAlphaKey> alphas, GradientMode mode)
    : colors_(std::move(colors)), alphas_(std::move(alphas)), mode_(mode) {
    // Stable, so keys sharing a time keep their given order and can form a hard step.
    std::stable_sort(colors_.begin(), colors_.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
    std::stable_sort(alphas_.begin(), alphas_.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
}

glm::vec4 ColorGradient::Evaluate(float time) const {
    const glm::vec3 rgb = Sample(colors_, time, mode_, glm::vec3(1.0f), &GradientColorKey::color);
    const float a = Sample(alphas_, time, mode_, 1.0f, &GradientAlphaKey::alpha);
    return {rgb, a};
}

}  // namespace cs
