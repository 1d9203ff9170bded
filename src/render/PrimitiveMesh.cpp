/*
 * Builds the vertices and indices of the primitive shapes on the CPU. AddFaceGrid lays a grid over
 * each face of the boxes and the plane, its callback turning grid coordinates into a vertex, while
 * AddRevolution sweeps a profile around y for the cylinder's side, the sphere and the capsule.
 * AddDisc closes the cylinder's ends. These helpers append to the mesh they are given and offset
 * their indices by the vertices already there, so parts can be combined.
 */
#include "render/PrimitiveMesh.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

namespace cs {
namespace {

// Takes the corners counter-clockwise as seen from outside and cuts along a-c; the reverse order
// would face the quad inwards.
void AddQuad(MeshData& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

// A grid over one face: `u` and `v` are the face's in-plane axes with u × v = n outward.
template <class F>
void AddFaceGrid(MeshData& m, const std::vector<float>& us, const std::vector<float>& vs, F place) {
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    for (float v : vs)
        for (float u : us) m.vertices.push_back(place(u, v));
    const auto nu = static_cast<std::uint32_t>(us.size());
    for (std::uint32_t j = 0; j + 1 < vs.size(); ++j)
        for (std::uint32_t i = 0; i + 1 < nu; ++i) {
            const std::uint32_t a = base + j * nu + i;
            AddQuad(m, a, a + 1, a + 1 + nu, a + nu);
        }
}

struct FaceAxes {
    glm::vec3 n, u, v;
};
// Each row must keep u × v = n, as in (0,0,-1) × (0,1,0) = (1,0,0); swapping u and v turns that
// face's winding inside out.
constexpr std::array<FaceAxes, 6> kFaces = {{
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
}};

// Rings of a surface of revolution around y: profile points (radius, y, normal r, normal y).
struct ProfilePoint {
    float r, y, nr, ny;
};

void AddRevolution(MeshData& m, const std::vector<ProfilePoint>& profile, int segments) {
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    // One vertex more than segments: the last comes back round to the first, so the indices need
    // no wrapping.
    const auto ring = static_cast<std::uint32_t>(segments + 1);
    for (ProfilePoint p : profile) {
        if (p.r < 1e-6f) p.r = 0.0f;  // poles meet exactly, leaving no sliver triangles
        for (int s = 0; s <= segments; ++s) {
            const float a =
                glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
            // Angle runs from +z towards +x, so rings go counter-clockwise seen from above.
            const float sx = std::sin(a), cz = std::cos(a);
            m.vertices.push_back(
                {{p.r * sx, p.y, p.r * cz}, glm::normalize(glm::vec3(p.nr * sx, p.ny, p.nr * cz))});
        }
    }
    for (std::uint32_t j = 0; j + 1 < profile.size(); ++j)
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(segments); ++i) {
            const std::uint32_t a = base + j * ring + i;  // profile runs top to bottom
            // At a pole one triangle of each quad collapses to zero area and covers no pixels.
            AddQuad(m, a, a + ring, a + ring + 1, a + 1);
        }
}

// The rim gets vertices of its own, as the flat normal here differs from the side's and sharing
// them would smooth the edge.
void AddDisc(MeshData& m, float y, float radius, bool up, int segments) {
    const auto centre = static_cast<std::uint32_t>(m.vertices.size());
    const glm::vec3 n(0, up ? 1.0f : -1.0f, 0);
    m.vertices.push_back({{0, y, 0}, n});
    for (int s = 0; s <= segments; ++s) {
        const float a = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
        m.vertices.push_back({{radius * std::sin(a), y, radius * std::cos(a)}, n});
    }
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(segments); ++i) {
        const std::uint32_t a = centre + 1 + i;
        if (up)
            m.indices.insert(m.indices.end(), {centre, a, a + 1});
        else
            m.indices.insert(m.indices.end(), {centre, a + 1, a});
    }
}

}  // namespace

MeshData PrimitiveMesh::Box() {
    MeshData m;
    for (const FaceAxes& f : kFaces)
        AddFaceGrid(m, {-0.5f, 0.5f}, {-0.5f, 0.5f}, [&](float u, float v) {
            return MeshVertex{f.n * 0.5f + f.u * u + f.v * v, f.n};
        });
    return m;
}

MeshData PrimitiveMesh::RoundedBox(glm::vec3 size, float radius, int cornerSegments) {
    const glm::vec3 h = glm::max(size * 0.5f, glm::vec3(1e-4f));
    // Staying just under half the smallest extent keeps inner above zero, so the flat middle has a
    // width and the clamp below a valid range.
    const float r = std::clamp(radius, 0.0f, std::min({h.x, h.y, h.z}) * 0.999f);
    const glm::vec3 inner = h - r;
    // Samples along one face axis: tan-spaced over each rounded band so the arc's angle steps
    // evenly, and the flat middle as a single span.
    auto samples = [&](float in) {
        // Gives 2 * (cornerSegments + 1) ascending values. With in 0.3, r 0.1 and two segments:
        // -0.4, -0.341, -0.3, 0.3, 0.341, 0.4. Zero segments would divide by zero.
        std::vector<float> s;
        for (int i = cornerSegments; i >= 0; --i)
            s.push_back(-(in + r * std::tan(glm::quarter_pi<float>() * static_cast<float>(i) /
                                            static_cast<float>(cornerSegments))));
        for (int i = 0; i <= cornerSegments; ++i)
            s.push_back(in + r * std::tan(glm::quarter_pi<float>() * static_cast<float>(i) /
                                          static_cast<float>(cornerSegments)));
        return s;
    };
    MeshData m;
    for (const FaceAxes& f : kFaces) {
        const glm::vec3 au = glm::abs(f.u), av = glm::abs(f.v), an = glm::abs(f.n);
        const std::vector<float> us = samples(glm::dot(inner, au));
        const std::vector<float> vs = samples(glm::dot(inner, av));
        const float depth = glm::dot(h, an);
        AddFaceGrid(m, us, vs, [&](float u, float v) {
            const glm::vec3 p = f.n * depth + f.u * u + f.v * v;
            // The nearest point of the inner box, pushed out by r, lands on the rounded surface:
            // flat parts stay at depth, edges and corners bend round. Neighbouring faces reach the
            // same position and normal along their common border, so the shading runs on across
            // it.
            const glm::vec3 core = glm::clamp(p, -inner, inner);
            const glm::vec3 d = p - core;
            const float len = glm::length(d);
            // With radius 0 the point is its own core and has no direction, so the face normal
            // stands in.
            const glm::vec3 n = len > 1e-6f ? d / len : f.n;
            return MeshVertex{core + n * r, n};
        });
    }
    return m;
}

MeshData PrimitiveMesh::Cylinder(int segments) {
    MeshData m;
    AddRevolution(m, {{0.5f, 0.5f, 1, 0}, {0.5f, -0.5f, 1, 0}}, segments);
    AddDisc(m, 0.5f, 0.5f, true, segments);
    AddDisc(m, -0.5f, 0.5f, false, segments);
    return m;
}

MeshData PrimitiveMesh::Sphere(int segments, int rings) {
    std::vector<ProfilePoint> profile;
    for (int j = 0; j <= rings; ++j) {
        const float t = glm::pi<float>() * static_cast<float>(j) / static_cast<float>(rings);
        const float sr = std::sin(t), cy = std::cos(t);
        profile.push_back({0.5f * sr, 0.5f * cy, sr, cy});
    }
    MeshData m;
    AddRevolution(m, profile, segments);
    return m;
}

MeshData PrimitiveMesh::Capsule(float radius, float height, int segments, int capRings) {
    const float r = std::max(radius, 1e-4f);
    // Radius 0.1 and height 0.5 leave 0.15, and 2 * (0.15 + 0.1) is 0.5 again. At 0 the two
    // equator rings coincide and the shape is a sphere.
    const float half = std::max(height * 0.5f - r, 0.0f);  // half the straight part
    std::vector<ProfilePoint> profile;
    for (int j = 0; j <= capRings; ++j) {
        const float t =
            glm::half_pi<float>() * static_cast<float>(j) / static_cast<float>(capRings);
        profile.push_back({r * std::sin(t), half + r * std::cos(t), std::sin(t), std::cos(t)});
    }
    // Starts at the equator again, lower down: the span between the two equal rings is the
    // straight side.
    for (int j = 0; j <= capRings; ++j) {
        const float t =
            glm::half_pi<float>() * (1.0f + static_cast<float>(j) / static_cast<float>(capRings));
        profile.push_back({r * std::sin(t), -half + r * std::cos(t), std::sin(t), std::cos(t)});
    }
    MeshData m;
    AddRevolution(m, profile, segments);
    return m;
}

MeshData PrimitiveMesh::Plane() {
    MeshData m;
    // v runs towards -z so that u × v points up and the winding agrees with the normal.
    AddFaceGrid(m, {-0.5f, 0.5f}, {-0.5f, 0.5f}, [](float u, float v) {
        return MeshVertex{{u, 0.0f, -v}, {0, 1, 0}};
    });
    return m;
}

// Unknown names count as unit shapes too, in step with MeshCache::Get, which draws them as a box.
bool PrimitiveMesh::IsUnitShape(std::string_view shape) {
    return shape != "roundedBox" && shape != "capsule";
}

}  // namespace cs
