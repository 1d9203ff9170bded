/*
 * Keeps a time-sorted key list and evaluates it as a cubic Hermite curve. Both constructors and
 * AddKey keep that order, which the binary search in Evaluate depends on. Evaluate folds a time
 * outside the keys back into range by the wrap mode, then blends the two keys around it.
 */
#include "platform/anim/AnimationCurve.hpp"

#include <algorithm>
#include <cmath>

namespace cs {

AnimationCurve::AnimationCurve(std::vector<CurveKey> keys) : keys_(std::move(keys)) {
    Sort();
}

AnimationCurve::AnimationCurve(const std::vector<glm::vec4>& keys) {
    keys_.reserve(keys.size());
    for (const glm::vec4& k : keys) keys_.push_back({k.x, k.y, k.z, k.w});
    Sort();
}

void AnimationCurve::AddKey(CurveKey key) {
    // Goes in after keys of the same time, matching the stable sort.
    const auto at = std::upper_bound(keys_.begin(), keys_.end(), key.time,
                                     [](float t, const CurveKey& k) { return t < k.time; });
    keys_.insert(at, key);
}

void AnimationCurve::Sort() {
    // Stable: keys sharing a time keep their authored order, making a jump.
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0.0f;
    const float start = keys_.front().time;
    const float end = keys_.back().time;
    const float length = end - start;
    // A NaN fails each comparison below and would send the search past the last key.
    if (std::isnan(time)) return keys_.front().value;

    const CurveWrap wrap = time < start ? preWrap_ : time > end ? postWrap_ : CurveWrap::Clamp;
    // Keys spanning no time would mean dividing by zero.
    if (length > 0.0f && wrap != CurveWrap::Clamp) {
        const float offset = time - start;
        if (wrap == CurveWrap::Loop) {
            // floor also folds times before the start: with keys at 1 and 3, time 0 has offset -1,
            // which becomes 1, so time 2.
            time = start + (offset - length * std::floor(offset / length));
        } else {
            // One period runs forth and back: with length 2, offset 3 gives phase 3, reflected to
            // 1.
            const float phase = offset - 2.0f * length * std::floor(offset / (2.0f * length));
            time = start + (phase <= length ? phase : 2.0f * length - phase);
        }
    }
    if (time <= start) return keys_.front().value;
    if (time >= end) return keys_.back().value;

    // First key after `time`; its predecessor starts a segment of positive length.
    const auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                       [](float t, const CurveKey& k) { return t < k.time; });
    const CurveKey& a = *(next - 1);
    const CurveKey& b = *next;
    if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;

    const float dt = b.time - a.time;
    const float s = (time - a.time) / dt;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h11 = s3 - s2;
    // Tangents are slopes per second, so dt scales them to s, which runs from 0 to 1.
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace cs
