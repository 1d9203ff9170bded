#include "platform/input/Input.hpp"

#include <algorithm>
#include <cmath>

namespace cs {
namespace {

constexpr std::array<std::string_view, static_cast<std::size_t>(Key::Count)> kKeyNames = {
    "Space",   "Escape",  "UpArrow", "DownArrow", "LeftArrow", "RightArrow", "Return",  "Backspace",
    "F1",      "A",       "B",       "C",         "D",         "E",          "F",       "G",
    "H",       "I",       "J",       "K",         "L",         "M",          "N",       "O",
    "P",       "Q",       "R",       "S",         "T",         "U",          "V",       "W",
    "X",       "Y",       "Z",       "Keypad0",   "Keypad1",   "Keypad2",    "Keypad3", "Keypad4",
    "Keypad5", "Keypad6", "Keypad7", "Keypad8",   "Keypad9"};

// The usual arcade axis feel: 3 units/s towards the target, snapping through 0 on a reversal.
constexpr float kAxisSpeed = 3.0f;

float Approach(float value, float target, float dt) {
    if (target != 0.0f && value != 0.0f && (target > 0.0f) != (value > 0.0f)) value = 0.0f;
    const float step = kAxisSpeed * dt;
    if (std::abs(target - value) <= step) return target;
    return value + (target > value ? step : -step);
}

}  // namespace

std::optional<Key> KeyFromName(std::string_view name) {
    for (std::size_t i = 0; i < kKeyNames.size(); ++i)
        if (kKeyNames[i] == name) return static_cast<Key>(i);
    return std::nullopt;
}

std::string_view KeyName(Key key) {
    return kKeyNames[static_cast<std::size_t>(key)];
}

float Input::Axis(std::string_view name) const {
    if (name == "Horizontal") return horizontal_;
    if (name == "Vertical") return vertical_;
    return 0.0f;
}

namespace {
// No screen is a million pixels across: anything beyond (or not a number) is a broken source,
// and steering from it would put the player at infinity.
bool OnSomeScreen(glm::vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::abs(p.x) <= 1e6f &&
           std::abs(p.y) <= 1e6f;
}
}  // namespace

void Input::FeedPointerDown(glm::vec2 position) {
    if (!OnSomeScreen(position)) return;
    rawPosition_ = position;
    if (rawHeld_) return;
    rawHeld_ = true;
    if (!rawWentUp_) {
        rawWentDown_ = true;
        rawDownPosition_ = position;
    } else if (!carriedDown_) {
        // Lifted and pressed again before one frame: a frame reports a press before its lift,
        // so the fresh press waits for the next frame instead of ending with the lift.
        carriedDown_ = true;
        carriedDownPosition_ = position;
    } else {
        carriedUp_ = false;  // one carried press at most; the finger is down again
    }
}

void Input::FeedPointerMove(glm::vec2 position) {
    if (!OnSomeScreen(position)) return;
    rawPosition_ = position;
}

void Input::FeedPointerUp() {
    if (!rawHeld_) return;
    rawHeld_ = false;
    if (carriedDown_) {
        carriedUp_ = true;  // the carried press is a tap
    } else {
        rawWentUp_ = true;
        rawUpPosition_ = rawPosition_;
    }
}

void Input::FeedKeyDown(Key key) {
    const auto i = static_cast<std::size_t>(key);
    if (!rawKeyHeld_[i]) rawKeyPressed_[i] = true;
    rawKeyHeld_[i] = true;
}

void Input::FeedKeyUp(Key key) {
    rawKeyHeld_[static_cast<std::size_t>(key)] = false;
}

void Input::OnFrameBegin() {
    if (source_) source_->Pump(*this, world_);
    pointerDown_ = rawWentDown_;
    pointerUp_ = rawWentUp_;
    // A tap that went down and up between two frames still counts as held in its down frame.
    // With a press carried to the next frame, this frame ends lifted where the lift was.
    pointerHeld_ = carriedDown_ ? rawWentDown_ : rawHeld_ || rawWentDown_;
    pointerPosition_ = carriedDown_ ? rawUpPosition_ : rawPosition_;
    pointerDownPosition_ = rawWentDown_ ? rawDownPosition_ : pointerPosition_;
    rawWentDown_ = rawWentUp_ = false;
    if (carriedDown_) {
        rawWentDown_ = true;
        rawDownPosition_ = carriedDownPosition_;
        rawWentUp_ = carriedUp_;
        rawUpPosition_ = rawPosition_;
        carriedDown_ = carriedUp_ = false;
    }
    // Whole arrays at a time, and `|` rather than `||`: this runs every frame for every key.
    keyDown_ = rawKeyPressed_;
    for (std::size_t i = 0; i < keyHeld_.size(); ++i)
        keyHeld_[i] = (static_cast<int>(rawKeyHeld_[i]) | static_cast<int>(rawKeyPressed_[i])) != 0;
    rawKeyPressed_ = {};
    const float dt = world_.GetTime().deltaTime;
    auto dir = [&](Key neg1, Key neg2, Key pos1, Key pos2) {
        const bool n = KeyHeld(neg1) || KeyHeld(neg2), p = KeyHeld(pos1) || KeyHeld(pos2);
        return (p ? 1.0f : 0.0f) - (n ? 1.0f : 0.0f);
    };
    horizontal_ = Approach(horizontal_, dir(Key::LeftArrow, Key::A, Key::RightArrow, Key::D), dt);
    vertical_ = Approach(vertical_, dir(Key::DownArrow, Key::S, Key::UpArrow, Key::W), dt);
}

}  // namespace cs
