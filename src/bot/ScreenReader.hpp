#pragma once
#include <cstdint>
#include <map>
#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/scene/CameraView.hpp"

namespace cs {

class GameObject;
class World;

/// What the screen shows of the clinic, read as a player reads it: a thing's place is where it
/// appears through the main camera, carried back onto the floor under that pixel. What is off
/// the screen is not seen; the furniture, which never moves, is remembered where it was last
/// seen, as a player remembers where the shelves stand.
class ScreenReader {
public:
    /// Takes this frame's camera view of a `screen`-sized viewport.
    void Look(const World& world, glm::vec2 screen);

    /// The pixel (origin bottom-left) of a world point in front of the camera and on the
    /// screen; null when it is behind the camera or outside the screen.
    std::optional<glm::vec2> Pixel(glm::vec3 world) const;
    /// The floor point (y = 0) under a pixel; null for a pixel above the horizon.
    std::optional<glm::vec3> Floor(glm::vec2 pixel) const;
    /// Where a thing stands, read off the screen now: the pixel of its foot, back on the floor.
    std::optional<glm::vec3> Seen(const GameObject& object) const;
    /// For things that stay put: seen now, or where they were last seen.
    std::optional<glm::vec3> Known(const GameObject& object) const;
    /// The camera's heading on the floor: the angle from +z (north) towards +x, in radians.
    float Heading() const;

private:
    static std::uint64_t Key(const GameObject& object);

    CameraView view_;
    bool looked_ = false;
    mutable std::map<std::uint64_t, glm::vec3> remembered_;
};

}  // namespace cs
