/*
 * Turns a shape name and size into a GPU mesh plus the scale to draw it with, uploading the mesh
 * the first time it is asked for. Get picks the level of detail through SegmentsFor, writes shape,
 * detail and any built-in size into a text key, and searches the map with it; on a miss
 * PrimitiveMesh builds the triangles and Upload stores them. Entries stay until the cache is
 * destroyed, so many distinct rounded sizes mean as many meshes. The GL context must be current
 * for Get and for the destructor.
 */
#include "render/MeshCache.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <epoxy/gl.h>

#include <glm/common.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/vec3.hpp>
#include "render/GlBuffer.hpp"

#include "render/PrimitiveMesh.hpp"

namespace cs {

MeshCache::~MeshCache() {
    for (auto& [key, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vertexBuffer);
        glDeleteBuffers(1, &m.indexBuffer);
    }
}

// Call it for a key not yet in the map: emplace keeps an older entry, and the new GL names would
// be lost. The returned reference stays good as the cache grows, because std::map never moves its
// elements.
const GpuMesh& MeshCache::Upload(const std::string& key, const MeshData& data) {
    GpuMesh m;
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, m.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          BufferOffset(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          BufferOffset(offsetof(MeshVertex, normal)));
    glGenBuffers(1, &m.indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    m.indexCount = static_cast<int>(data.indices.size());
    // The vertex array remembers the index buffer bound to it, so it is unbound while that binding
    // still stands.
    glBindVertexArray(0);
    return meshes_.emplace(key, m).first->second;
}

namespace {

// How far (in pixels) a coarser outline may fall inside the full mesh's: well under what the
// rasteriser can show, so a level change never reads as a pop.
constexpr float kMaxOutlineError = 0.25f;

}  // namespace

int MeshCache::SegmentsFor(float radiusPixels, float angle, std::initializer_list<int> choices) {
    const int full = *(choices.end() - 1);
    if (!(radiusPixels > 0.0f)) return full;  // no size known (or behind the eye): full detail
    // A chord spanning angle / n sinks r * (1 - cos(angle / 2n)) below its arc. For 10 pixels and
    // a full turn, 8 segments miss by 0.76, 12 by 0.34 and 16 by 0.19, so 16 is chosen.
    for (int n : choices)
        if (radiusPixels * (1.0f - std::cos(angle / static_cast<float>(n) * 0.5f)) <=
            kMaxOutlineError)
            return n;
    return full;
}

MeshCache::Resolved MeshCache::Get(std::string_view shape, glm::vec3 size, float cornerRadius,
                                   float pixelsPerMetre) {
    const glm::vec3 s = glm::abs(size);
    if (shape == "roundedBox" || shape == "capsule") {
        // Millimetre keys: sizes authored alike share one mesh.
        const glm::ivec3 mm(glm::round(s * 1000.0f));
        const int rmm = static_cast<int>(std::lround(cornerRadius * 1000.0f));
        // Taken from the rounded key rather than from s, so the mesh does not depend on which of
        // two nearly equal sizes came first.
        const glm::vec3 q = glm::vec3(mm) / 1000.0f;
        const bool capsule = shape == "capsule";
        // A capsule is round across x and z by the smaller of the two, stretched for the other.
        const float capR = std::max(std::min(q.x, q.z) * 0.5f, 1e-3f);
        const float minExtent = std::min({q.x, q.y, q.z});
        // No radius given means a quarter of the smallest extent, up to 0.12: a 0.4 cube gets 0.1,
        // a 1.0 cube 0.12.
        const float boxR =
            rmm > 0 ? static_cast<float>(rmm) / 1000.0f : std::min(0.25f * minExtent, 0.12f);
        // A stretched capsule shows its widest side.
        const float roundPixels =
            capsule ? std::max(q.x, q.z) * 0.5f * pixelsPerMetre : boxR * pixelsPerMetre;
        const int around =
            capsule ? SegmentsFor(roundPixels, glm::two_pi<float>(), {8, 12, 16}) : 0;
        const int corner = SegmentsFor(roundPixels, glm::half_pi<float>(),
                                       capsule ? std::initializer_list<int>{2, 3, 4, 6}
                                               : std::initializer_list<int>{1, 2, 3, 4});
        char key[112];
        std::snprintf(key, sizeof key, "%.*s/%d/%d/%d/%d/%d/%d", static_cast<int>(shape.size()),
                      shape.data(), mm.x, mm.y, mm.z, rmm, around, corner);
        // Only the cross-section is stretched: 0.4 by 0.2 across gives capR 0.1 and scale (2, 1,
        // 1). The height is already in the mesh.
        const glm::vec3 scale =
            capsule ? glm::vec3(q.x * 0.5f / capR, 1.0f, q.z * 0.5f / capR) : glm::vec3(1.0f);
        auto it = meshes_.find(std::string_view(key));
        if (it != meshes_.end()) return {&it->second, scale};
        if (!capsule) return {&Upload(key, PrimitiveMesh::RoundedBox(q, boxR, corner)), scale};
        return {
            &Upload(key, PrimitiveMesh::Capsule(capR, std::max(q.y, 2.0f * capR), around, corner)),
            scale};
    }
    std::string_view unit = shape;
    if (unit != "cylinder" && unit != "sphere" && unit != "plane") unit = "box";
    // Unit shapes: the sphere's and cylinder's radius is half their largest scale.
    const float radiusPixels = std::max({s.x, s.y, s.z}) * 0.5f * pixelsPerMetre;
    // Flat shapes keep 0, so boxes of every size share the key box/0 and differ in the returned
    // scale alone.
    int segments = 0;
    if (unit == "sphere" || unit == "cylinder")
        segments = SegmentsFor(radiusPixels, glm::two_pi<float>(), {8, 12, 16, 24});
    char key[48];
    std::snprintf(key, sizeof key, "%.*s/%d", static_cast<int>(unit.size()), unit.data(), segments);
    auto it = meshes_.find(std::string_view(key));
    if (it == meshes_.end()) {
        // Rings of a sphere keep their full-detail proportion (16 rings to 24 segments).
        MeshData data = unit == "cylinder" ? PrimitiveMesh::Cylinder(segments)
                        : unit == "sphere" ? PrimitiveMesh::Sphere(segments, segments * 2 / 3)
                        : unit == "plane"  ? PrimitiveMesh::Plane()
                                           : PrimitiveMesh::Box();
        return {&Upload(key, data), s};
    }
    return {&it->second, s};
}

}  // namespace cs
