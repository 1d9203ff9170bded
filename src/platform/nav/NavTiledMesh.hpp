#pragma once
#include <cstdint>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/nav/NavTileBuilder.hpp"

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace cs {

/// A point on the walkable mesh and the polygon it lies on (a Detour poly ref).
struct NavPoint {
    glm::vec3 position{0.0f};
    std::uint32_t poly = 0;
};

/// The tiled Detour mesh built from keyed boxes. Changing a box marks only the tiles it reaches;
/// Update rebuilds those and nothing else.
class NavTiledMesh {
public:
    explicit NavTiledMesh(NavBuildSettings settings = {});
    ~NavTiledMesh();
    NavTiledMesh(const NavTiledMesh&) = delete;
    NavTiledMesh& operator=(const NavTiledMesh&) = delete;

    /// Adds or replaces the box under `key`.
    void SetBox(const void* key, const NavBox& box);
    void RemoveBox(const void* key);
    const NavBox* FindBox(const void* key) const;

    bool Dirty() const { return !dirty_.empty(); }
    /// Rebuilds the dirty tiles; returns how many changed.
    int Update();

    /// Nearest mesh point within `halfExtents` of `p` (a box, metres).
    std::optional<NavPoint> Nearest(glm::vec3 p, glm::vec3 halfExtents) const;
    bool IsValid(std::uint32_t poly) const;
    /// Corners of the shortest walk from `from` to `to`, both snapped to the mesh within
    /// `halfExtents`, ending at the snapped `to`; empty when either is off the mesh. A goal
    /// that cannot be reached gives the walk to the nearest reachable point.
    std::vector<glm::vec3> StraightPath(glm::vec3 from, glm::vec3 to, glm::vec3 halfExtents) const;

    dtNavMesh* Mesh() const { return mesh_; }
    const dtQueryFilter& Filter() const { return *filter_; }
    const NavBuildSettings& Settings() const { return builder_.Settings(); }
    int TileCount() const;

private:
    void MarkDirty(const NavBox& box);

    NavTileBuilder builder_;
    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    dtQueryFilter* filter_ = nullptr;
    std::unordered_map<const void*, NavBox> boxes_;
    std::vector<NavBox> scratch_;
    std::set<std::pair<int, int>> dirty_;
    int tiles_ = 0;  // tiles in the mesh
};

}  // namespace cs
