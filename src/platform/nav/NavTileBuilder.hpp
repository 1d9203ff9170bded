#pragma once
#include <span>
#include <vector>

#include <glm/vec3.hpp>

class rcContext;

namespace cs {

/// How the walkable mesh is voxelised. Metres and degrees; the zero-argument values suit
/// people of about 0.35 m radius and 1.8 m height indoors.
struct NavBuildSettings {
    float cellSize = 0.1f;
    float cellHeight = 0.05f;
    float agentHeight = 1.8f;   // clearance below anything overhead
    float agentRadius = 0.35f;  // walls and obstacles are eroded by this much (rounded up to cells)
    float agentClimb = 0.3f;    // steps up to this height connect
    float maxSlope = 45.0f;
    int tileCells = 32;  // tile edge in cells

    float TileSize() const { return cellSize * static_cast<float>(tileCells); }
    int ErodeCells() const;
    /// Cells read beyond a tile's edge so that erosion and borders match the neighbours.
    int BorderCells() const { return ErodeCells() + 3; }
    float BorderSize() const { return cellSize * static_cast<float>(BorderCells()); }
};

/// An oriented box in world space: a walkable floor (its upward face) or a solid obstacle.
struct NavBox {
    glm::vec3 center{0.0f};
    glm::vec3 axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // unit axes
    glm::vec3 half{0.5f};                                   // half extent along each axis
    bool obstacle = false;

    glm::vec3 Min() const;
    glm::vec3 Max() const;
    bool operator==(const NavBox&) const = default;
};

/// Detour tile data made by Recast; owns the buffer until Release() hands it over.
class NavTileData {
public:
    NavTileData() = default;
    NavTileData(unsigned char* data, int size) : data_(data), size_(size) {}
    NavTileData(NavTileData&& o) noexcept : data_(o.data_), size_(o.size_) { o.data_ = nullptr; }
    NavTileData& operator=(NavTileData&& o) noexcept;
    ~NavTileData();

    bool Empty() const { return data_ == nullptr; }
    int Size() const { return size_; }
    unsigned char* Release();

private:
    unsigned char* data_ = nullptr;
    int size_ = 0;
};

/// Builds one tile of the walkable mesh from boxes: floors are rasterised first, obstacles are
/// then stamped in as solid columns so that nothing under or inside them stays walkable.
class NavTileBuilder {
public:
    explicit NavTileBuilder(NavBuildSettings settings = {});
    ~NavTileBuilder();
    NavTileBuilder(const NavTileBuilder&) = delete;
    NavTileBuilder& operator=(const NavTileBuilder&) = delete;

    const NavBuildSettings& Settings() const { return settings_; }
    /// Tile (tx, tz) covers [tx, tx + 1) * TileSize() on x and likewise on z.
    NavTileData Build(int tx, int tz, std::span<const NavBox> boxes);
    /// Whether `box` can change tile (tx, tz): its bounds reach the tile or its border.
    bool Touches(const NavBox& box, int tx, int tz) const;

private:
    NavBuildSettings settings_;
    rcContext* ctx_;
    std::vector<float> triangles_;
    std::vector<unsigned char> areas_;
};

}  // namespace cs
