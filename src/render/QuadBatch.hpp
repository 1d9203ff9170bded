#pragma once
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "render/ShaderProgram.hpp"

namespace cs {

/// How much of a quad is shown: an image's fill method and amount.
struct QuadFill {
    int method = 0;  // 0 all, 1 horizontal (from the left), 2 vertical (from the bottom),
                     // 3 radial (clockwise from the top)
    float amount = 1.0f;
};

/// Textured quads with premultiplied colours, batched by texture in submission order. Used
/// for UI (screen or world space), text, particles and polylines.
class QuadBatch {
public:
    QuadBatch() = default;
    ~QuadBatch();
    QuadBatch(const QuadBatch&) = delete;
    QuadBatch& operator=(const QuadBatch&) = delete;

    bool Init(const char* shaderHeader, std::string* error);
    /// Starts a run of quads transformed by `matrix` (positions to clip space).
    void Begin(const glm::mat4& matrix);
    /// Corners counter-clockwise from bottom-left; uv of the bottom-left and top-right corners.
    void Quad(const glm::vec3 corners[4], glm::vec2 uvMin, glm::vec2 uvMax, glm::vec4 premultiplied,
              unsigned texture, QuadFill fill = {});
    /// The same with its own colour at each corner (in the corners' order), blended across it:
    /// smooth gradients (the sky) without a program of their own.
    void Quad(const glm::vec3 corners[4], glm::vec2 uvMin, glm::vec2 uvMax,
              const glm::vec4 premultiplied[4], unsigned texture);
    /// Draws what was queued since Begin; blending and depth state are the caller's.
    void Flush();
    std::size_t QuadsDrawn() const { return drawn_; }
    void ResetCount() { drawn_ = 0; }

private:
    struct Vertex {
        glm::vec3 position;
        glm::vec2 uv;
        glm::vec2 local;
        glm::vec4 color;
        glm::vec2 fill;
    };
    void Add(const glm::vec3 corners[4], glm::vec2 uvMin, glm::vec2 uvMax,
             const glm::vec4 colors[4], unsigned texture, QuadFill fill);

    struct Run {
        unsigned texture;
        std::size_t first, count;  // vertices
    };
    ShaderProgram shader_;
    unsigned vao_ = 0, vbo_ = 0, ibo_ = 0;
    std::size_t vboCapacity_ = 0, iboQuads_ = 0;
    glm::mat4 matrix_{1.0f};
    std::vector<Vertex> vertices_;
    std::vector<Run> runs_;
    std::size_t drawn_ = 0;
};

}  // namespace cs
