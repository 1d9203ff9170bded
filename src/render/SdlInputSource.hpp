#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/input/Input.hpp"

union SDL_Event;

namespace cs {

/// Live input from SDL: the mouse's left button or the first finger on a touch screen is the
/// primary pointer, in framebuffer pixels with the origin bottom-left (SDL's is top-left);
/// keys map to cs::Key. Events are queued as they arrive and fed to Input when it pumps.
class SdlInputSource final : public InputSource {
public:
    /// Queues what the event means for input. `windowSize` is in SDL's window coordinates,
    /// `pixelSize` the framebuffer's; they differ on high-DPI screens.
    void Handle(const SDL_Event& event, glm::ivec2 windowSize, glm::ivec2 pixelSize);
    /// Lifts the pointer and every key (focus lost: their releases would never arrive).
    void ReleaseAll();
    void Pump(Input& input, World& world) override;

    static std::optional<Key> MapKey(std::int32_t sdlKeycode);

private:
    struct Pending {
        enum Kind { Down, Move, Up, KeyDown, KeyUp } kind;
        glm::vec2 position{0.0f};
        Key key = Key::Space;
    };
    std::vector<Pending> pending_;
    bool mouseHeld_ = false;
    bool fingerHeld_ = false;
    std::int64_t finger_ = 0;
    std::vector<Key> held_;
};

}  // namespace cs
