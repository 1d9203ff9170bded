/*
 * Handle turns SDL events into Pending entries as they arrive, and Pump replays them into Input in
 * the same order, then empties the queue. mouseHeld_ and fingerHeld_ let one pointer drive at a
 * time: while one is down, the other's press is ignored. held_ lists the mapped keys that are
 * down, so that ReleaseAll can queue a release for each.
 */
#include "render/SdlInputSource.hpp"

#include <algorithm>

#include <SDL.h>

namespace cs {

// Letters and keypad 1 to 9 map by offset, so Key has to declare A to Z and Keypad1 to Keypad9 in
// unbroken runs: SDLK_c is 2 past SDLK_a and gives Key::A + 2. Keypad 0 has its own case because
// SDL numbers it after 9.
std::optional<Key> SdlInputSource::MapKey(std::int32_t k) {
    if (k >= SDLK_a && k <= SDLK_z)
        return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9)
        return static_cast<Key>(static_cast<int>(Key::Keypad1) + (k - SDLK_KP_1));
    switch (k) {
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:  // a phone's back key
            return Key::Escape;
        case SDLK_UP:
            return Key::UpArrow;
        case SDLK_DOWN:
            return Key::DownArrow;
        case SDLK_LEFT:
            return Key::LeftArrow;
        case SDLK_RIGHT:
            return Key::RightArrow;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Return;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_F1:
            return Key::F1;
        case SDLK_KP_0:
            return Key::Keypad0;
        default:
            return std::nullopt;
    }
}

void SdlInputSource::Handle(const SDL_Event& e, glm::ivec2 windowSize, glm::ivec2 pixelSize) {
    const glm::vec2 win = glm::max(glm::vec2(windowSize), glm::vec2(1.0f));
    const glm::vec2 px(pixelSize);
    // A minimum window size of 1 keeps this from dividing by zero. With an 800 × 600 window on a
    // 1600 × 1200 framebuffer the scale is 2, so window row 0 becomes y 1198 and row 599 becomes
    // 0.
    const glm::vec2 scale = px / win;
    // Row 0 at the top becomes the highest row counted from the bottom.
    auto fromWindow = [&](int x, int y) {
        return glm::vec2(static_cast<float>(x) * scale.x,
                         (win.y - 1.0f - static_cast<float>(y)) * scale.y);
    };
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // SDL can also report a touch as a mouse event marked SDL_TOUCH_MOUSEID. Those are
            // dropped, since the finger cases already handle the touch and it would count twice.
            if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID ||
                fingerHeld_)
                break;
            mouseHeld_ = true;
            SDL_CaptureMouse(SDL_TRUE);  // a drag keeps steering outside the window
            pending_.push_back({Pending::Down, fromWindow(e.button.x, e.button.y)});
            break;
        case SDL_MOUSEMOTION:
            // Moves are queued with the button up as well, so Input also follows a hovering mouse.
            if (e.motion.which == SDL_TOUCH_MOUSEID || fingerHeld_) break;
            pending_.push_back({Pending::Move, fromWindow(e.motion.x, e.motion.y)});
            break;
        case SDL_MOUSEBUTTONUP:
            // A release counts only when its press was accepted; one made while a finger was down
            // never set mouseHeld_.
            if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID ||
                !mouseHeld_)
                break;
            mouseHeld_ = false;
            SDL_CaptureMouse(SDL_FALSE);
            // Up carries no position, so the last one goes in just before it.
            pending_.push_back({Pending::Move, fromWindow(e.button.x, e.button.y)});
            pending_.push_back({Pending::Up});
            break;
        case SDL_FINGERDOWN:
            if (fingerHeld_ || mouseHeld_) break;  // later fingers are not the primary pointer
            fingerHeld_ = true;
            finger_ = e.tfinger.fingerId;
            // Finger coordinates run from 0 to 1 with y downwards, so they scale by the
            // framebuffer size alone: y 0.25 at a height of 1200 gives 900.
            pending_.push_back({Pending::Down, {e.tfinger.x * px.x, (1.0f - e.tfinger.y) * px.y}});
            break;
        case SDL_FINGERMOTION:
            if (!fingerHeld_ || e.tfinger.fingerId != finger_) break;
            pending_.push_back({Pending::Move, {e.tfinger.x * px.x, (1.0f - e.tfinger.y) * px.y}});
            break;
        case SDL_FINGERUP:
            if (!fingerHeld_ || e.tfinger.fingerId != finger_) break;
            fingerHeld_ = false;
            pending_.push_back({Pending::Move, {e.tfinger.x * px.x, (1.0f - e.tfinger.y) * px.y}});
            pending_.push_back({Pending::Up});
            break;
        case SDL_KEYDOWN:
            if (e.key.repeat) break;
            if (auto k = MapKey(e.key.keysym.sym)) {
                // Two SDL keys can share one Key, as Return and keypad Enter do, so the search
                // keeps held_ free of duplicates.
                if (std::find(held_.begin(), held_.end(), *k) == held_.end()) held_.push_back(*k);
                pending_.push_back({Pending::KeyDown, {}, *k});
            }
            break;
        case SDL_KEYUP:
            if (auto k = MapKey(e.key.keysym.sym)) {
                std::erase(held_, *k);
                pending_.push_back({Pending::KeyUp, {}, *k});
            }
            break;
        default:
            break;
    }
}

void SdlInputSource::ReleaseAll() {
    // One Up is enough, as mouse and finger are never held together. The releases wait in the
    // queue like other events and reach Input at the next Pump.
    if (mouseHeld_ || fingerHeld_) pending_.push_back({Pending::Up});
    if (mouseHeld_) SDL_CaptureMouse(SDL_FALSE);
    mouseHeld_ = fingerHeld_ = false;
    for (Key k : held_) pending_.push_back({Pending::KeyUp, {}, k});
    held_.clear();
}

void SdlInputSource::Pump(Input& input, World& /*world*/) {
    for (const Pending& p : pending_) {
        switch (p.kind) {
            case Pending::Down:
                input.FeedPointerDown(p.position);
                break;
            case Pending::Move:
                input.FeedPointerMove(p.position);
                break;
            case Pending::Up:
                input.FeedPointerUp();
                break;
            case Pending::KeyDown:
                input.FeedKeyDown(p.key);
                break;
            case Pending::KeyUp:
                input.FeedKeyUp(p.key);
                break;
        }
    }
    pending_.clear();
}

}  // namespace cs
