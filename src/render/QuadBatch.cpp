/*
 * Collects textured quads on the CPU and draws them with as few texture changes as their order
 * allows. After one successful Init, a batch goes Begin, Quad calls, then Flush; both Quad forms
 * end in Add, which stores four vertices and extends or opens a run of one texture. Flush uploads
 * the vertices, grows the shared index buffer if needed and issues one draw call for each run.
 * Blending, depth test and render target stay as the caller set them.
 */
#include "render/QuadBatch.hpp"

#include <algorithm>
#include <cstdint>

#include <epoxy/gl.h>

#include "render/GlBuffer.hpp"

namespace cs {
namespace {

// Around trades the angle for a cheaper number: up gives 0, right 1, down 2 and left 3. All four
// corners of a quad carry the same fill, so the edge worked out per vertex reaches each pixel
// unchanged.
constexpr const char* kVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec2 aLocal;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec2 aFill;
uniform mat4 uMatrix;
out vec2 vUv;
out vec2 vLocal;
out vec4 vColor;
out vec2 vFill;
// A direction's angle clockwise from the top, as a number in [0, 4) that grows with it.
float Around(vec2 d) {
    float s = d.x / (abs(d.x) + abs(d.y));
    return d.y >= 0.0 ? (d.x >= 0.0 ? s : 4.0 + s) : 2.0 - s;
}
void main() {
    vUv = aUv;
    vLocal = aLocal;
    vColor = aColor;
    vFill = aFill;
    // A radial fill's edge, turned into that number here: per pixel it is a division, where
    // an arc tangent would be paid by every pixel of every quad on a software GL.
    if (int(aFill.x + 0.5) == 3) {
        float a = clamp(aFill.y, 0.0, 1.0) * 6.28318530718;
        vFill.y = aFill.y >= 1.0 ? 4.0 : Around(vec2(sin(a), cos(a)));
    }
    gl_Position = uMatrix * vec4(aPosition, 1.0);
}
)";

// Around must match the vertex shader's copy, since pixel and edge are compared as its numbers: a
// quarter fill has its edge at 1, keeping the quarter where both local coordinates exceed 0.5.
// Discarding nearly transparent pixels also keeps them from writing depth.
constexpr const char* kFragment = R"(
in vec2 vUv;
in vec2 vLocal;
in vec4 vColor;
in vec2 vFill;
uniform sampler2D uTexture;
layout(location = 0) out vec4 fragColor;
float Around(vec2 d) {
    float s = d.x / (abs(d.x) + abs(d.y));
    return d.y >= 0.0 ? (d.x >= 0.0 ? s : 4.0 + s) : 2.0 - s;
}
void main() {
    int method = int(vFill.x + 0.5);
    float amount = vFill.y;
    if (method == 1 && vLocal.x > amount) discard;
    if (method == 2 && vLocal.y > amount) discard;
    if (method == 3 && Around(vLocal - 0.5) > amount) discard;  // clockwise from the top
    vec4 c = texture(uTexture, vUv) * vColor;
    if (c.a <= 0.002) discard;
    fragColor = c;
}
)";

}  // namespace

QuadBatch::~QuadBatch() {
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
}

bool QuadBatch::Init(const char* header, std::string* error) {
    if (!shader_.Build(header, kVertex, kFragment, error)) return false;
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    auto attrib = [&](GLuint loc, GLint n, std::size_t offset) {
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, stride, BufferOffset(offset));
    };
    attrib(0, 3, offsetof(Vertex, position));
    attrib(1, 2, offsetof(Vertex, uv));
    attrib(2, 2, offsetof(Vertex, local));
    attrib(3, 4, offsetof(Vertex, color));
    attrib(4, 2, offsetof(Vertex, fill));
    // Recorded in the vertex array, so later draws find the indices by binding vao_ alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBindVertexArray(0);
    return true;
}

void QuadBatch::Begin(const glm::mat4& matrix) {
    matrix_ = matrix;
    vertices_.clear();
    runs_.clear();
}

void QuadBatch::Quad(const glm::vec3 corners[4], glm::vec2 uvMin, glm::vec2 uvMax, glm::vec4 color,
                     unsigned texture, QuadFill fill) {
    const glm::vec4 colors[4] = {color, color, color, color};
    Add(corners, uvMin, uvMax, colors, texture, fill);
}

void QuadBatch::Quad(const glm::vec3 corners[4], glm::vec2 uvMin, glm::vec2 uvMax,
                     const glm::vec4 colors[4], unsigned texture) {
    Add(corners, uvMin, uvMax, colors, texture, {});
}

void QuadBatch::Add(const glm::vec3 corners[4], glm::vec2 uvMin, glm::vec2 uvMax,
                    const glm::vec4 colors[4], unsigned texture, QuadFill fill) {
    // Only neighbouring quads share a run, which keeps the drawing order for overlaps: textures A,
    // A, B, A make three runs.
    if (runs_.empty() || runs_.back().texture != texture)
        runs_.push_back({texture, vertices_.size(), 0});
    // Corners must go round the quad's edge, starting at uvMin and moving along u first.
    const glm::vec2 uvs[4] = {
        {uvMin.x, uvMin.y}, {uvMax.x, uvMin.y}, {uvMax.x, uvMax.y}, {uvMin.x, uvMax.y}};
    const glm::vec2 locals[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const glm::vec2 f(static_cast<float>(fill.method), fill.amount);
    for (int i = 0; i < 4; ++i) vertices_.push_back({corners[i], uvs[i], locals[i], colors[i], f});
    runs_.back().count += 4;
}

void QuadBatch::Flush() {
    if (vertices_.empty()) return;
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const std::size_t bytes = vertices_.size() * sizeof(Vertex);
    if (bytes > vboCapacity_) {
        // At least doubling keeps reallocations rare while batches grow; smaller ones reuse the
        // storage.
        vboCapacity_ = std::max(bytes, vboCapacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboCapacity_), nullptr,
                     GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices_.data());
    const std::size_t quads = vertices_.size() / 4;
    if (quads > iboQuads_) {
        // Indices depend only on a quad's number, so they are rebuilt just when a batch outgrows
        // them: quad 1 is 4, 5, 6, 4, 6, 7.
        iboQuads_ = std::max(quads, iboQuads_ * 2);
        std::vector<std::uint32_t> idx;
        idx.reserve(iboQuads_ * 6);
        for (std::uint32_t q = 0; q < iboQuads_; ++q) {
            const std::uint32_t b = q * 4;
            idx.insert(idx.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)), idx.data(),
                     GL_STATIC_DRAW);
    }
    shader_.Use();
    shader_.Set("uMatrix", matrix_);
    shader_.Set("uTexture", 0);
    glActiveTexture(GL_TEXTURE0);
    for (const Run& r : runs_) {
        glBindTexture(GL_TEXTURE_2D, r.texture);
        // Four vertices become six indices: first 8 with count 4 is quad 2, six indices from index
        // 12, byte 48.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(r.count / 4 * 6), GL_UNSIGNED_INT,
                       BufferOffset(r.first / 4 * 6 * sizeof(std::uint32_t)));
    }
    glBindVertexArray(0);
    drawn_ += quads;
    // Emptied so that a second Flush draws nothing; the matrix stays, so more quads may follow
    // without a Begin.
    vertices_.clear();
    runs_.clear();
}

}  // namespace cs
