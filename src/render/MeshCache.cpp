#include "render/MeshCache.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <epoxy/gl.h>

#include <glm/common.hpp>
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
    glBindVertexArray(0);
    return meshes_.emplace(key, m).first->second;
}

MeshCache::Resolved MeshCache::Get(std::string_view shape, glm::vec3 size, float cornerRadius) {
    const glm::vec3 s = glm::abs(size);
    if (shape == "roundedBox" || shape == "capsule") {
        // Millimetre keys: sizes authored alike share one mesh.
        const glm::ivec3 mm(glm::round(s * 1000.0f));
        const int rmm = static_cast<int>(std::lround(cornerRadius * 1000.0f));
        char key[96];
        std::snprintf(key, sizeof key, "%.*s/%d/%d/%d/%d", static_cast<int>(shape.size()),
                      shape.data(), mm.x, mm.y, mm.z, rmm);
        const glm::vec3 q = glm::vec3(mm) / 1000.0f;
        // A capsule is round across x and z by the smaller of the two, stretched for the other.
        const float capR = std::max(std::min(q.x, q.z) * 0.5f, 1e-3f);
        const glm::vec3 scale = shape == "capsule"
                                    ? glm::vec3(q.x * 0.5f / capR, 1.0f, q.z * 0.5f / capR)
                                    : glm::vec3(1.0f);
        auto it = meshes_.find(std::string_view(key));
        if (it != meshes_.end()) return {&it->second, scale};
        if (shape == "roundedBox") {
            const float minExtent = std::min({q.x, q.y, q.z});
            const float r =
                rmm > 0 ? static_cast<float>(rmm) / 1000.0f : std::min(0.25f * minExtent, 0.12f);
            return {&Upload(key, PrimitiveMesh::RoundedBox(q, r)), scale};
        }
        return {&Upload(key, PrimitiveMesh::Capsule(capR, std::max(q.y, 2.0f * capR))), scale};
    }
    std::string_view unit = shape;
    if (unit != "cylinder" && unit != "sphere" && unit != "plane") unit = "box";
    auto it = meshes_.find(unit);
    if (it == meshes_.end()) {
        MeshData data = unit == "cylinder" ? PrimitiveMesh::Cylinder()
                        : unit == "sphere" ? PrimitiveMesh::Sphere()
                        : unit == "plane"  ? PrimitiveMesh::Plane()
                                           : PrimitiveMesh::Box();
        return {&Upload(std::string(unit), data), s};
    }
    return {&it->second, s};
}

}  // namespace cs
