/*
 * Computes eased progress from a curve and a time, and converts curves to and from their names.
 * Most families are written once as an "in" curve; the "out" form runs it backwards and the
 * "in-out" form joins two half-size copies. Bounce starts from its "out" form. TweenSystem.cpp has
 * inline copies of OutQuad and Linear, so a change to either must be made there as well.
 */
#include "platform/tween/Easing.hpp"

#include <array>
#include <cmath>
#include <numbers>

namespace cs {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBack = 1.70158f;

// Four parabolas that meet at 1. As d * d equals n, the first reaches 1 at t = 1 / d; the later
// ones dip to 0.75, 0.9375 and 0.984375 before returning to 1.
float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// Needs in(1) = 1 for the halves to meet at 0.5. With a square, 0.25 gives 0.125 and 0.75 gives
// 0.875.
template <class F>
float InOut(float t, F in) {
    return t < 0.5f ? in(2.0f * t) * 0.5f : 1.0f - in(2.0f - 2.0f * t) * 0.5f;
}

float Pow(float t, int n) {
    float r = 1.0f;
    for (int i = 0; i < n; ++i) r *= t;
    return r;
}

float InElastic(float t) {
    // Pins the start: the formula below would give about -0.0005 at 0.
    if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
    // Shifting by a quarter period puts the sine at -1 when t is 1, so the curve ends on 1.
    constexpr float p = 0.3f, s = p / 4.0f;
    return -std::pow(2.0f, 10.0f * (t - 1.0f)) * std::sin((t - 1.0f - s) * (2.0f * kPi) / p);
}

// Indexed by the value of Ease, so the order must match the enum exactly; a new curve goes at the
// same place in both.
constexpr std::array<std::string_view, 31> kNames = {
    "Linear",    "InQuad",    "OutQuad",    "InOutQuad", "InCubic",   "OutCubic",   "InOutCubic",
    "InQuart",   "OutQuart",  "InOutQuart", "InQuint",   "OutQuint",  "InOutQuint", "InSine",
    "OutSine",   "InOutSine", "InExpo",     "OutExpo",   "InOutExpo", "InCirc",     "OutCirc",
    "InOutCirc", "InBack",    "OutBack",    "InOutBack", "InElastic", "OutElastic", "InOutElastic",
    "InBounce",  "OutBounce", "InOutBounce"};

}  // namespace

float Evaluate(Ease ease, float t) {
    // These tests also keep x within [0, 1] in the curves below, which circ needs for its square
    // root. A NaN passes both and comes out as NaN.
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    auto power = [](int n) { return [n](float x) { return Pow(x, n); }; };
    auto sine = [](float x) { return 1.0f - std::cos(x * kPi * 0.5f); };
    // Without the test, 0 would give 2^-10, about 0.001.
    auto expo = [](float x) { return x <= 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (x - 1.0f)); };
    auto circ = [](float x) { return 1.0f - std::sqrt(1.0f - x * x); };
    // Below 0 until x is about 0.63: 0.5 gives about -0.088. Mirrored by out, the same dip becomes
    // an overshoot past 1.
    auto back = [](float x) { return x * x * ((kBack + 1.0f) * x - kBack); };
    auto bounce = [](float x) { return 1.0f - OutBounce(1.0f - x); };
    // OutQuad at 0.25 is 1 - 0.75 * 0.75 = 0.4375.
    auto out = [t](auto in) { return 1.0f - in(1.0f - t); };
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return power(2)(t);
        case Ease::OutQuad:
            return out(power(2));
        case Ease::InOutQuad:
            return InOut(t, power(2));
        case Ease::InCubic:
            return power(3)(t);
        case Ease::OutCubic:
            return out(power(3));
        case Ease::InOutCubic:
            return InOut(t, power(3));
        case Ease::InQuart:
            return power(4)(t);
        case Ease::OutQuart:
            return out(power(4));
        case Ease::InOutQuart:
            return InOut(t, power(4));
        case Ease::InQuint:
            return power(5)(t);
        case Ease::OutQuint:
            return out(power(5));
        case Ease::InOutQuint:
            return InOut(t, power(5));
        case Ease::InSine:
            return sine(t);
        case Ease::OutSine:
            return out(sine);
        case Ease::InOutSine:
            return InOut(t, sine);
        case Ease::InExpo:
            return expo(t);
        case Ease::OutExpo:
            return out(expo);
        case Ease::InOutExpo:
            return InOut(t, expo);
        case Ease::InCirc:
            return circ(t);
        case Ease::OutCirc:
            return out(circ);
        case Ease::InOutCirc:
            return InOut(t, circ);
        case Ease::InBack:
            return back(t);
        case Ease::OutBack:
            return out(back);
        case Ease::InOutBack:
            return InOut(t, back);
        case Ease::InElastic:
            return InElastic(t);
        case Ease::OutElastic:
            return out(InElastic);
        case Ease::InOutElastic:
            return InOut(t, InElastic);
        case Ease::InBounce:
            return bounce(t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            return InOut(t, bounce);
    }
    // Reached only by a value outside the enum, which then moves linearly.
    return t;
}

std::string_view EaseName(Ease ease) {
    // The index is not checked, so ease must be one of the enumerators.
    return kNames[static_cast<std::size_t>(ease)];
}

std::optional<Ease> EaseFromName(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<Ease>(i);
    return std::nullopt;
}

}  // namespace cs
