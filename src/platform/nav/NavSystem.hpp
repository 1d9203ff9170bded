#pragma once
#include <memory>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/scene/World.hpp"

namespace cs {

class NavAgent;
class NavSurface;

/// The walkable mesh (Recast, Detour, DetourCrowd) built from the scene's NavSurfaces, and the
/// crowd that moves every NavAgent. Surfaces that appear or disappear (a room opening) change the
/// mesh within a few milliseconds in that frame: only the tiles they reach are rebuilt, lazily,
/// at the next query or frame step. GetWorld().Service<NavSystem>().
class NavSystem final : public WorldSystem {
public:
    explicit NavSystem(World& world);
    ~NavSystem() override;

    /// Nearest point on the mesh within `searchRadius` metres.
    std::optional<glm::vec3> NearestPoint(glm::vec3 p, float searchRadius = 2.0f) const;
    /// Some walkable floor is in the world (an active surface that is not an obstacle).
    bool HasFloor() const;
    /// Horizontal distance in metres from `p` to the nearest point of the mesh within
    /// `searchRadius` (and a storey's height of it), or infinity when there is none.
    float FloorDistance(glm::vec3 p, float searchRadius = 2.0f) const;
    /// Corners of the shortest walk between two points near the mesh (within `searchRadius`),
    /// the first at `from`'s mesh point; empty when either is off the mesh.
    std::vector<glm::vec3> FindPath(glm::vec3 from, glm::vec3 to, float searchRadius = 2.0f) const;
    /// Rebuilds what changed now instead of at the next frame.
    void RebuildNow();
    /// Tiles the walkable mesh holds.
    int TileCount() const;

    void OnFrame(float dt) override;

    // Used by the components.
    void Register(NavAgent& agent);
    void Unregister(NavAgent& agent);
    void SurfaceChanged(NavSurface& surface);
    bool Warp(NavAgent& agent, glm::vec3 position);
    bool SetDestination(NavAgent& agent, glm::vec3 target);
    bool IsOnMesh(const NavAgent& agent) const;
    void ResetPath(NavAgent& agent);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    World& world_;
};

}  // namespace cs
