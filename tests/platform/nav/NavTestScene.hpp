/*
 * Builds small navigation scenes from boxes and agents, then steps them frame by frame. Floors and
 * walls both go through Box and differ in the obstacle flag and in how their height is set. Tests
 * place objects, call s.Start(), then query Nav() or wait with RunUntil.
 */
#pragma once
#include <functional>
#include <string>

#include <glm/geometric.hpp>

#include "platform/nav/NavAgent.hpp"
#include "platform/nav/NavSystem.hpp"
#include "support/SceneBuilder.hpp"

namespace cs::test {

/// Floors, walls and walkers in a line each.
struct NavScene {
    SceneBuilder s;

    GameObject& Box(const std::string& name, glm::vec3 center, glm::vec3 size, bool obstacle) {
        GameObject& o = s.Object(name).At(center);
        s.Add<NavSurface>(o, [&](NavSurface& n) {
            n.obstacle = obstacle;
            n.size = size;
        });
        return o;
    }
    /// A floor whose top is at y = 0.
    GameObject& Floor(const std::string& name, glm::vec3 center, glm::vec2 size) {
        // center.y is ignored, and size.y is the extent along z.
        return Box(name, {center.x, -0.1f, center.z}, {size.x, 0.2f, size.y}, false);
    }
    GameObject& Wall(const std::string& name, glm::vec3 center, glm::vec3 size) {
        // Ignores center.y and stands the wall on y = 0: a height of 3 puts its centre at 1.5.
        return Box(name, {center.x, size.y * 0.5f, center.z}, size, true);
    }
    NavAgent& Walker(const std::string& name, glm::vec3 at,
                     const std::function<void(NavAgent&)>& setup = {}) {
        GameObject& o = s.Object(name).At(at);
        return s.Add<NavAgent>(o, setup);
    }

    NavSystem& Nav() { return s.world().Service<NavSystem>(); }
    void Frame() { s.Frames(1); }
    /// Steps frames until `done` holds or `seconds` pass; true when it held.
    bool RunUntil(const std::function<bool()>& done, double seconds = 20.0,
                  const std::function<void()>& eachFrame = {}) {
        // Counts 60 frames to a second, so 10.0 allows 600.
        const int frames = static_cast<int>(seconds * 60.0);
        for (int i = 0; i < frames; ++i) {
            Frame();
            if (eachFrame) eachFrame();
            // Tested only after a frame has run, so a condition that already holds still costs one
            // frame.
            if (done()) return true;
        }
        return false;
    }
};

// Drops y, so (0, 0, 0) and (3, 7, 4) are 5 apart.
inline float FlatDistance(glm::vec3 a, glm::vec3 b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

}  // namespace cs::test
