#include "platform/nav/NavTileBuilder.hpp"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include <glm/common.hpp>

namespace cs {

namespace {

constexpr unsigned short kWalkFlag = 1;
constexpr int kMinRegionCells = 8 * 8;    // islands smaller than this inside a tile are dropped
constexpr float kMaxContourError = 1.3f;  // cells
constexpr float kMaxEdgeLength = 12.0f;   // metres

template <auto Free>
struct RcFree {
    template <class T>
    void operator()(T* p) const {
        Free(p);
    }
};

int CeilCells(float metres, float cell) {
    return static_cast<int>(std::ceil(metres / cell - 1e-3f));
}
int FloorCells(float metres, float cell) {
    return static_cast<int>(std::floor(metres / cell + 1e-3f));
}

glm::vec3 Extent(const NavBox& b) {
    return glm::abs(b.axis[0]) * b.half.x + glm::abs(b.axis[1]) * b.half.y +
           glm::abs(b.axis[2]) * b.half.z;
}

void PushTriangle(std::vector<float>& out, glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    for (const glm::vec3& v : {a, b, c}) out.insert(out.end(), {v.x, v.y, v.z});
}

// People walk on the face whose outward normal points most upward.
unsigned char FloorArea(const NavBox& b, float walkableCos) {
    float up = 0.0f;
    for (const glm::vec3& a : b.axis) up = std::max(up, std::abs(a.y));
    return up >= walkableCos ? RC_WALKABLE_AREA : RC_NULL_AREA;
}

void PushAllFaces(std::vector<float>& tris, std::vector<unsigned char>& areas, const NavBox& b) {
    for (int i = 0; i < 3; ++i) {
        const glm::vec3 u = b.axis[(i + 1) % 3] * b.half[(i + 1) % 3];
        const glm::vec3 v = b.axis[(i + 2) % 3] * b.half[(i + 2) % 3];
        for (float side : {-1.0f, 1.0f}) {
            const glm::vec3 c = b.center + b.axis[i] * (side * b.half[i]);
            PushTriangle(tris, c - u - v, c + u - v, c + u + v);
            PushTriangle(tris, c - u - v, c + u + v, c - u + v);
        }
    }
    areas.insert(areas.end(), 12, RC_NULL_AREA);
}

// Fills every cell whose centre lies under the box with a solid span from the box's bottom to
// its top: much cheaper than rasterising a floor's faces, and for an obstacle the faces alone
// would leave the floor inside a wide box walkable.
void StampColumns(rcContext* ctx, rcHeightfield& hf, const NavBox& b, unsigned char area,
                  int mergeThreshold) {
    const glm::vec3 lo = b.Min(), hi = b.Max();
    const int x0 = std::max(0, static_cast<int>(std::floor((lo.x - hf.bmin[0]) / hf.cs)));
    const int x1 =
        std::min(hf.width - 1, static_cast<int>(std::floor((hi.x - hf.bmin[0]) / hf.cs)));
    const int z0 = std::max(0, static_cast<int>(std::floor((lo.z - hf.bmin[2]) / hf.cs)));
    const int z1 =
        std::min(hf.height - 1, static_cast<int>(std::floor((hi.z - hf.bmin[2]) / hf.cs)));
    for (int z = z0; z <= z1; ++z) {
        for (int x = x0; x <= x1; ++x) {
            const float px = hf.bmin[0] + (static_cast<float>(x) + 0.5f) * hf.cs - b.center.x;
            const float pz = hf.bmin[2] + (static_cast<float>(z) + 0.5f) * hf.cs - b.center.z;
            // The vertical line through the cell centre against the box's three slabs.
            float t0 = -std::numeric_limits<float>::max();
            float t1 = std::numeric_limits<float>::max();
            bool inside = true;
            for (int i = 0; i < 3 && inside; ++i) {
                const glm::vec3 a = b.axis[i];
                const float k = px * a.x + pz * a.z;
                if (std::abs(a.y) < 1e-6f) {
                    inside = std::abs(k) <= b.half[i];
                    continue;
                }
                float ta = (-b.half[i] - k) / a.y, tb = (b.half[i] - k) / a.y;
                if (ta > tb) std::swap(ta, tb);
                t0 = std::max(t0, ta);
                t1 = std::min(t1, tb);
                inside = t0 <= t1;
            }
            if (!inside) continue;
            const float y0 = b.center.y + t0 - hf.bmin[1], y1 = b.center.y + t1 - hf.bmin[1];
            if (y1 < 0.0f) continue;
            const int smin =
                std::clamp(static_cast<int>(std::floor(y0 / hf.ch)), 0, RC_SPAN_MAX_HEIGHT);
            const int smax =
                std::clamp(static_cast<int>(std::ceil(y1 / hf.ch)), smin + 1, RC_SPAN_MAX_HEIGHT);
            rcAddSpan(ctx, hf, x, z, static_cast<unsigned short>(smin),
                      static_cast<unsigned short>(smax), area, mergeThreshold);
        }
    }
}

}  // namespace

int NavBuildSettings::ErodeCells() const {
    return CeilCells(agentRadius, cellSize);
}

glm::vec3 NavBox::Min() const {
    return center - Extent(*this);
}
glm::vec3 NavBox::Max() const {
    return center + Extent(*this);
}

NavTileData& NavTileData::operator=(NavTileData&& o) noexcept {
    if (this != &o) {
        dtFree(data_);
        data_ = o.data_;
        size_ = o.size_;
        o.data_ = nullptr;
    }
    return *this;
}

NavTileData::~NavTileData() {
    dtFree(data_);
}

unsigned char* NavTileData::Release() {
    unsigned char* d = data_;
    data_ = nullptr;
    return d;
}

NavTileBuilder::NavTileBuilder(NavBuildSettings settings)
    : settings_(settings), ctx_(new rcContext(false)) {}

NavTileBuilder::~NavTileBuilder() {
    delete ctx_;
}

bool NavTileBuilder::Touches(const NavBox& box, int tx, int tz) const {
    const float tile = settings_.TileSize(), border = settings_.BorderSize();
    const glm::vec3 lo = box.Min(), hi = box.Max();
    // Strict: a box that only meets the padded edge puts no cell into the tile.
    return hi.x > static_cast<float>(tx) * tile - border &&
           lo.x < static_cast<float>(tx + 1) * tile + border &&
           hi.z > static_cast<float>(tz) * tile - border &&
           lo.z < static_cast<float>(tz + 1) * tile + border;
}

NavTileData NavTileBuilder::Build(int tx, int tz, std::span<const NavBox> boxes) {
    const NavBuildSettings& s = settings_;
    const float cs = s.cellSize, ch = s.cellHeight;
    const int border = s.BorderCells();
    const int walkableHeight = CeilCells(s.agentHeight, ch);
    const int walkableClimb = FloorCells(s.agentClimb, ch);

    float minY = std::numeric_limits<float>::max(), maxY = -minY;
    bool anyFloor = false;
    for (const NavBox& b : boxes) {
        if (!Touches(b, tx, tz)) continue;
        anyFloor = anyFloor || !b.obstacle;
        minY = std::min(minY, b.Min().y);
        maxY = std::max(maxY, b.Max().y);
    }
    if (!anyFloor) return {};

    const float tile = s.TileSize(), pad = s.BorderSize();
    // Heights snap to a grid shared by all tiles; the small lift keeps a floor whose top lies on
    // that grid from being rounded up a whole cell.
    const float baseY = std::floor(minY / ch) * ch - ch + 1e-3f * ch;
    const float bmin[3] = {static_cast<float>(tx) * tile - pad, baseY,
                           static_cast<float>(tz) * tile - pad};
    const float bmax[3] = {static_cast<float>(tx + 1) * tile + pad, maxY + s.agentHeight,
                           static_cast<float>(tz + 1) * tile + pad};
    const int cells = s.tileCells + 2 * border;

    std::unique_ptr<rcHeightfield, RcFree<&rcFreeHeightField>> hf(rcAllocHeightfield());
    if (!hf || !rcCreateHeightfield(ctx_, *hf, cells, cells, bmin, bmax, cs, ch)) return {};

    // Floors first: an obstacle merged later must win over the floor under it.
    const float walkableCos = std::cos(s.maxSlope * 3.14159265f / 180.0f);
    for (const NavBox& b : boxes)
        if (!b.obstacle && Touches(b, tx, tz))
            StampColumns(ctx_, *hf, b, FloorArea(b, walkableCos), walkableClimb);

    // Obstacles merge with threshold 0, so even a low one never inherits the walkable flag. Their
    // faces are rasterised too, so that a wall thinner than a cell still blocks.
    triangles_.clear();
    areas_.clear();
    for (const NavBox& b : boxes)
        if (b.obstacle && Touches(b, tx, tz)) PushAllFaces(triangles_, areas_, b);
    if (!areas_.empty() && !rcRasterizeTriangles(ctx_, triangles_.data(), areas_.data(),
                                                 static_cast<int>(areas_.size()), *hf, 0))
        return {};
    for (const NavBox& b : boxes)
        if (b.obstacle && Touches(b, tx, tz)) StampColumns(ctx_, *hf, b, RC_NULL_AREA, 0);

    // No ledge filter: erosion already treats an unconnected drop as an edge, and the filter
    // costs a tenth of the build.
    rcFilterWalkableLowHeightSpans(ctx_, walkableHeight, *hf);

    std::unique_ptr<rcCompactHeightfield, RcFree<&rcFreeCompactHeightfield>> chf(
        rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(ctx_, walkableHeight, walkableClimb, *hf, *chf))
        return {};
    hf.reset();
    if (!rcErodeWalkableArea(ctx_, s.ErodeCells(), *chf)) return {};
    // Layer regions: no distance field, and tidy polygons on small tiles.
    if (!rcBuildLayerRegions(ctx_, *chf, border, kMinRegionCells)) return {};

    std::unique_ptr<rcContourSet, RcFree<&rcFreeContourSet>> cset(rcAllocContourSet());
    if (!cset ||
        !rcBuildContours(ctx_, *chf, kMaxContourError, static_cast<int>(kMaxEdgeLength / cs), *cset,
                         RC_CONTOUR_TESS_WALL_EDGES))
        return {};
    if (cset->nconts == 0) return {};

    std::unique_ptr<rcPolyMesh, RcFree<&rcFreePolyMesh>> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(ctx_, *cset, DT_VERTS_PER_POLYGON, *pmesh)) return {};
    if (pmesh->npolys == 0 || pmesh->nverts >= 0xffff) return {};
    for (int i = 0; i < pmesh->npolys; ++i)
        pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

    dtNavMeshCreateParams p;
    std::memset(&p, 0, sizeof(p));
    p.verts = pmesh->verts;
    p.vertCount = pmesh->nverts;
    p.polys = pmesh->polys;
    p.polyAreas = pmesh->areas;
    p.polyFlags = pmesh->flags;
    p.polyCount = pmesh->npolys;
    p.nvp = pmesh->nvp;
    // No detail mesh: every surface is a flat box face, so the polygons' corners carry all the
    // height there is and Detour triangulates the polygons itself.
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.agentClimb;
    p.tileX = tx;
    p.tileY = tz;
    p.tileLayer = 0;
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    p.cs = cs;
    p.ch = ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) return {};
    return NavTileData(data, size);
}

}  // namespace cs
