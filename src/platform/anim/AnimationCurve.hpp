#pragma once
#include <vector>

#include <glm/vec4.hpp>

#include "platform/scene/Field.hpp"

namespace cs {

struct CurveKey {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;   // slope arriving at the key, value per second
    float outTangent = 0.0f;  // slope leaving the key; an infinite one holds the value (a step)
};

/// What the curve does before its first and after its last key.
enum class CurveWrap { Clamp, Loop, PingPong };

/// A float over time through keys, cubic Hermite between neighbours.
class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<CurveKey> keys);
    /// Keys authored as vectors: x time, y value, z in-tangent, w out-tangent.
    explicit AnimationCurve(const std::vector<glm::vec4>& keys);

    /// 0 without keys; the first or last value outside the keys unless a wrap mode is set.
    float Evaluate(float time) const;

    void AddKey(CurveKey key);
    const std::vector<CurveKey>& Keys() const { return keys_; }
    void SetWrap(CurveWrap before, CurveWrap after) {
        preWrap_ = before;
        postWrap_ = after;
    }
    CurveWrap PreWrap() const { return preWrap_; }
    CurveWrap PostWrap() const { return postWrap_; }

private:
    void Sort();

    std::vector<CurveKey> keys_;  // by time
    CurveWrap preWrap_ = CurveWrap::Clamp;
    CurveWrap postWrap_ = CurveWrap::Clamp;
};

template <>
struct FieldTraits<AnimationCurve> {
    static constexpr FieldKind kind = FieldKind::Curve;
};
template <>
struct EnumNames<CurveWrap> {
    static constexpr std::array<std::string_view, 3> names{"clamp", "loop", "pingPong"};
};

}  // namespace cs
