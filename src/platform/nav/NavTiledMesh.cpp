/*
 * Keeps a Detour navigation mesh in step with a changing set of boxes and answers point and path
 * queries on it. Setting or removing a box notes the tiles it reaches; queries go on seeing the
 * old mesh until Update rebuilds those tiles and swaps them in. The const queries share the node
 * pool of one dtNavMeshQuery, so they must not run in parallel with each other or with Update.
 */
#include "platform/nav/NavTiledMesh.hpp"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cmath>

#include "platform/services/Log.hpp"

namespace cs {

namespace {

// 32-bit poly refs: tile and poly bits share 22 bits, the rest is the salt that tells a rebuilt
// tile's polygons from the old ones (Detour needs at least 10). 4096 tiles of 3.2 m hold a
// 200 m square floor, the largest a surface may be; a tile of an ordinary room has a few dozen
// polygons.
constexpr int kTileBits = 12;
constexpr int kPolyBits = 10;
constexpr int kMaxTiles = 1 << kTileBits;
constexpr int kMaxTilePolys = 1 << kPolyBits;
// Search nodes for one path query. A search that runs out still succeeds, with a corridor towards
// the goal that StraightPath then has to end early.
constexpr int kQueryNodes = 2048;

// Reads the header that Detour puts at the start of the tile data, so the buffer must not be null.
int PolyCount(const unsigned char* data) {
    return reinterpret_cast<const dtMeshHeader*>(data)->polyCount;
}

}  // namespace

NavTiledMesh::NavTiledMesh(NavBuildSettings settings)
    : builder_(settings),
      mesh_(dtAllocNavMesh()),
      query_(dtAllocNavMeshQuery()),
      filter_(new dtQueryFilter) {
    dtNavMeshParams params{};
    // The origin must stay at zero: the builder places tile (tx, tz) at tx and tz times the tile
    // size.
    params.orig[0] = params.orig[1] = params.orig[2] = 0.0f;
    params.tileWidth = params.tileHeight = settings.TileSize();
    params.maxTiles = kMaxTiles;
    params.maxPolys = kMaxTilePolys;
    mesh_->init(&params);
    query_->init(mesh_, kQueryNodes);
}

NavTiledMesh::~NavTiledMesh() {
    delete filter_;
    // The query points into the mesh, so it goes first. Freeing the mesh also frees the tile
    // buffers it was given.
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
}

void NavTiledMesh::MarkDirty(const NavBox& box) {
    const float tile = Settings().TileSize(), pad = Settings().BorderSize();
    const glm::vec3 lo = box.Min(), hi = box.Max();
    // With the default settings a tile is 3.2 m and the border 0.7 m, so a box from x = 2 to 3
    // spans 1.3 to 3.7 and marks tiles 0 and 1. Touches then drops a tile that the padded box
    // merely meets at its edge.
    const int x0 = static_cast<int>(std::floor((lo.x - pad) / tile));
    const int x1 = static_cast<int>(std::floor((hi.x + pad) / tile));
    const int z0 = static_cast<int>(std::floor((lo.z - pad) / tile));
    const int z1 = static_cast<int>(std::floor((hi.z + pad) / tile));
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
            if (builder_.Touches(box, x, z)) dirty_.emplace(x, z);
}

void NavTiledMesh::SetBox(const void* key, const NavBox& box) {
    auto [it, added] = boxes_.try_emplace(key, box);
    if (!added) {
        if (it->second == box) return;
        // The old place is marked before it is overwritten, or the tiles the box has left would
        // keep its shape.
        MarkDirty(it->second);
        it->second = box;
    }
    MarkDirty(box);
}

void NavTiledMesh::RemoveBox(const void* key) {
    const auto it = boxes_.find(key);
    if (it == boxes_.end()) return;
    MarkDirty(it->second);
    boxes_.erase(it);
}

const NavBox* NavTiledMesh::FindBox(const void* key) const {
    const auto it = boxes_.find(key);
    return it == boxes_.end() ? nullptr : &it->second;
}

int NavTiledMesh::Update() {
    int changed = 0, full = 0, crowded = 0;
    for (const auto& [tx, tz] : dirty_) {
        const dtTileRef old = mesh_->getTileRefAt(tx, tz, 0);
        // A full mesh takes no new tile: building one would only be thrown away.
        if (!old && tiles_ >= kMaxTiles) {
            ++full;
            continue;
        }
        scratch_.clear();
        for (const auto& [key, box] : boxes_)
            if (builder_.Touches(box, tx, tz)) scratch_.push_back(box);
        NavTileData data = scratch_.empty() ? NavTileData{} : builder_.Build(tx, tz, scratch_);

        // Nothing was there and nothing walkable came out, so this does not count as a change.
        if (!old && data.Empty()) continue;
        if (old) {
            // Detour refuses a tile where one already stands, so the old one leaves first, even
            // when nothing replaces it.
            mesh_->removeTile(old, nullptr, nullptr);
            --tiles_;
        }
        ++changed;
        if (data.Empty()) continue;
        const int size = data.Size();
        unsigned char* raw = data.Release();
        // Polygon indices have 10 bits: 1024 polygons use 0 to 1023 and just fit, one more would
        // run into the tile bits.
        if (PolyCount(raw) > kMaxTilePolys) {
            dtFree(raw);
            ++crowded;
        } else if (dtStatusFailed(mesh_->addTile(raw, size, DT_TILE_FREE_DATA, 0, nullptr))) {
            // The mesh takes over the buffer only when addTile succeeds; after a failure it is
            // still ours to free.
            dtFree(raw);
            ++full;
        } else {
            ++tiles_;
        }
    }
    dirty_.clear();
    // One line for the whole rebuild, however many tiles were left out.
    if (full > 0)
        Log::Warning("nav: the walkable mesh is full (" + std::to_string(kMaxTiles) +
                     " tiles, a 200 m square); " + std::to_string(full) +
                     " more tiles were not built");
    if (crowded > 0)
        Log::Warning("nav: " + std::to_string(crowded) + " tiles have more than " +
                     std::to_string(kMaxTilePolys) +
                     " polygons and were left out of the walkable mesh");
    return changed;
}

std::optional<NavPoint> NavTiledMesh::Nearest(glm::vec3 p, glm::vec3 halfExtents) const {
    dtPolyRef ref = 0;
    float nearest[3] = {p.x, p.y, p.z};
    const float center[3] = {p.x, p.y, p.z};
    const float extents[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
    // Finding no polygon in the search box is a success with a zero ref, hence the second test.
    if (dtStatusFailed(query_->findNearestPoly(center, extents, filter_, &ref, nearest)) || !ref)
        return std::nullopt;
    return NavPoint{{nearest[0], nearest[1], nearest[2]}, ref};
}

std::vector<glm::vec3> NavTiledMesh::StraightPath(glm::vec3 from, glm::vec3 to,
                                                  glm::vec3 halfExtents) const {
    const std::optional<NavPoint> start = Nearest(from, halfExtents);
    const std::optional<NavPoint> goal = Nearest(to, halfExtents);
    if (!start || !goal) return {};
    constexpr int kMaxPolys = 256;
    dtPolyRef polys[kMaxPolys];
    int count = 0;
    const float* s = &start->position.x;
    const float* g = &goal->position.x;
    if (dtStatusFailed(
            query_->findPath(start->poly, goal->poly, s, g, filter_, polys, &count, kMaxPolys)) ||
        count == 0)
        return {};
    // A partial corridor ends short of the goal: aim at the nearest point of its last polygon.
    float end[3] = {g[0], g[1], g[2]};
    // Besides an unreachable goal, a route of more than 256 polygons or an exhausted node pool
    // also ends the corridor early.
    if (polys[count - 1] != goal->poly)
        query_->closestPointOnPoly(polys[count - 1], g, end, nullptr);
    float corners[kMaxPolys * 3];
    int cornerCount = 0;
    if (dtStatusFailed(query_->findStraightPath(s, end, polys, count, corners, nullptr, nullptr,
                                                &cornerCount, kMaxPolys)))
        return {};
    std::vector<glm::vec3> path;
    path.reserve(static_cast<std::size_t>(cornerCount));
    for (std::ptrdiff_t i = 0; i < cornerCount; ++i)
        path.emplace_back(corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2]);
    return path;
}

bool NavTiledMesh::IsValid(std::uint32_t poly) const {
    // Removing a tile changes its salt, so a ref kept from before a rebuild fails here even if the
    // new tile sits in the same slot.
    return poly && mesh_->isValidPolyRef(poly);
}

int NavTiledMesh::TileCount() const {
    return tiles_;
}

}  // namespace cs
