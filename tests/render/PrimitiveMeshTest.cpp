/*
 * Checks the generated meshes by their geometry alone, with no GL context. The solid shapes share
 * one table-driven test that measures bounds, centring and normals over the vertices, then walks
 * the indices three at a time to check which way each triangle faces. The plane has no volume to
 * face away from, so its own test checks the direction of its first triangle.
 */
#include <gtest/gtest.h>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "render/PrimitiveMesh.hpp"

namespace cs::test {
namespace {

struct ShapeCase {
    const char* name;
    MeshData mesh;
    glm::vec3 extents;  // full size of the bounding box
};

// Every shape is convex around its centre, so each triangle must face away from it (the
// winding culling relies on) and agree with its vertices' normals (the lighting).
TEST(PrimitiveMesh, ShapesAreClosedOutwardAndOfTheirSize) {
    // Two cases ask for impossible proportions. A corner radius of 0.5 on a box 0.02 thick must
    // still give 0.02, and a capsule of radius 0.5 and height 0.2 must come out 1 tall, its full
    // diameter.
    const ShapeCase cases[] = {
        {"box", PrimitiveMesh::Box(), {1, 1, 1}},
        {"roundedBox", PrimitiveMesh::RoundedBox({2, 0.5f, 0.9f}, 0.12f), {2, 0.5f, 0.9f}},
        {"thin roundedBox", PrimitiveMesh::RoundedBox({1, 0.02f, 1}, 0.5f), {1, 0.02f, 1}},
        {"cylinder", PrimitiveMesh::Cylinder(), {1, 1, 1}},
        {"sphere", PrimitiveMesh::Sphere(), {1, 1, 1}},
        {"capsule", PrimitiveMesh::Capsule(0.3f, 1.7f), {0.6f, 1.7f, 0.6f}},
        {"short capsule", PrimitiveMesh::Capsule(0.5f, 0.2f), {1, 1, 1}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const MeshData& m = c.mesh;
        ASSERT_FALSE(m.indices.empty());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        // The bounds start inverted so that the first vertex replaces both.
        glm::vec3 lo(1e9f), hi(-1e9f);
        for (const MeshVertex& v : m.vertices) {
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
            EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-3f);
        }
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(hi[axis] - lo[axis], c.extents[axis], 2e-3f);
        // The sum is twice the box's centre, so this allows an offset of 0.0005.
        EXPECT_LT(glm::length(lo + hi), 1e-3f);  // centred
        int inward = 0;
        for (std::size_t i = 0; i < m.indices.size(); i += 3) {
            const MeshVertex& a = m.vertices[m.indices[i]];
            const MeshVertex& b = m.vertices[m.indices[i + 1]];
            const MeshVertex& d = m.vertices[m.indices[i + 2]];
            const glm::vec3 n = glm::cross(b.position - a.position, d.position - a.position);
            if (glm::length(n) < 1e-9f) continue;  // degenerate slivers at poles and seams
            const glm::vec3 centroid = (a.position + b.position + d.position) / 3.0f;
            // With the shape centred on the origin, the centroid itself serves as the outward
            // direction.
            if (glm::dot(n, centroid) <= 0.0f ||
                glm::dot(n, a.normal + b.normal + d.normal) <= 0.0f)
                ++inward;
        }
        EXPECT_EQ(inward, 0);
    }
}

TEST(PrimitiveMesh, PlaneFacesUp) {
    const MeshData m = PrimitiveMesh::Plane();
    ASSERT_EQ(m.indices.size(), 6u);
    const glm::vec3 n =
        glm::cross(m.vertices[m.indices[1]].position - m.vertices[m.indices[0]].position,
                   m.vertices[m.indices[2]].position - m.vertices[m.indices[0]].position);
    EXPECT_GT(n.y, 0.0f);
}

}  // namespace
}  // namespace cs::test
