#pragma once
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

namespace cs {

struct MeshData;

/// A mesh on the GPU: positions and normals at attributes 0 and 1; the per-instance attributes
/// (2-7) are pointed at the instance buffer by whoever draws.
struct GpuMesh {
    unsigned vao = 0;
    unsigned vertexBuffer = 0;
    unsigned indexBuffer = 0;
    int indexCount = 0;
};

/// The primitive meshes, built on first use. Unit shapes are shared and scaled by the model
/// matrix; rounded shapes are kept per size (to the millimetre). Curved shapes come in a few
/// levels of detail: each is drawn with the fewest segments whose outline stays within a
/// quarter of a pixel of the full mesh's at the size it shows on screen.
class MeshCache {
public:
    MeshCache() = default;
    ~MeshCache();
    MeshCache(const MeshCache&) = delete;
    MeshCache& operator=(const MeshCache&) = delete;

    struct Resolved {
        const GpuMesh* mesh = nullptr;
        glm::vec3 scale{1.0f};  // to put in the model matrix
    };
    /// An unknown shape is drawn as a box. `pixelsPerMetre` is how large the shape shows on
    /// screen; 0 asks for the full detail.
    Resolved Get(std::string_view shape, glm::vec3 size, float cornerRadius = 0.0f,
                 float pixelsPerMetre = 0.0f);
    /// Segments of a curve of `radiusPixels` turning through `angle` radians, out of
    /// `choices` (fewest first, the last one the full detail), within the error bound.
    static int SegmentsFor(float radiusPixels, float angle, std::initializer_list<int> choices);
    std::size_t Count() const { return meshes_.size(); }

private:
    const GpuMesh& Upload(const std::string& key, const MeshData& data);
    std::map<std::string, GpuMesh, std::less<>> meshes_;
};

}  // namespace cs
