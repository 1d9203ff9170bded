#pragma once
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/scene/Field.hpp"

namespace cs {

/// Blend: colours run linearly between keys. Fixed: each key's colour holds from the key before
/// it up to the key itself (a stepped ramp).
enum class GradientMode { Blend, Fixed };

struct GradientColorKey {
    float time = 0.0f;  // 0..1
    glm::vec3 color{1.0f};
};

struct GradientAlphaKey {
    float time = 0.0f;  // 0..1
    float alpha = 1.0f;
};

/// A colour over a normalised time 0..1, with colour and alpha keyed apart.
class ColorGradient {
public:
    ColorGradient() = default;
    ColorGradient(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas,
                  GradientMode mode = GradientMode::Blend);

    /// `time` clamped to the keys; opaque white without keys, opaque without alpha keys.
    glm::vec4 Evaluate(float time) const;

    const std::vector<GradientColorKey>& ColorKeys() const { return colors_; }
    const std::vector<GradientAlphaKey>& AlphaKeys() const { return alphas_; }
    GradientMode Mode() const { return mode_; }

private:
    std::vector<GradientColorKey> colors_;  // by time
    std::vector<GradientAlphaKey> alphas_;  // by time
    GradientMode mode_ = GradientMode::Blend;
};

template <>
struct FieldTraits<ColorGradient> {
    static constexpr FieldKind kind = FieldKind::Gradient;
};
template <>
struct EnumNames<GradientMode> {
    static constexpr std::array<std::string_view, 2> names{"blend", "fixed"};
};

}  // namespace cs
