#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

namespace cs {

struct MeshVertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
};

/// Triangles wound counter-clockwise seen from outside, in a right-handed frame.
struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
};

/// The primitive shapes, centred on the origin. Box, cylinder, sphere and plane come at unit
/// size (scale them); roundedBox and capsule are built at their real size so that their
/// rounding keeps its shape.
class PrimitiveMesh {
public:
    static MeshData Box();
    /// `radius` is clamped below half the smallest extent.
    static MeshData RoundedBox(glm::vec3 size, float radius, int cornerSegments = 4);
    /// Radius 0.5, height 1, along y.
    static MeshData Cylinder(int segments = 24);
    /// Radius 0.5.
    static MeshData Sphere(int segments = 24, int rings = 16);
    /// Total height `height` (caps included, at least 2 × radius), along y.
    static MeshData Capsule(float radius, float height, int segments = 16, int capRings = 6);
    /// 1 × 1 in xz, facing +y.
    static MeshData Plane();
    /// True for the shapes built at unit size.
    static bool IsUnitShape(std::string_view shape);
};

}  // namespace cs
