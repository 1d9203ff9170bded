#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

namespace cs {

/// An offscreen colour + depth target: multisampled for drawing, resolved into a plain one for
/// reading back and presenting. With samples 0 it is a single plain target.
class FrameTarget {
public:
    FrameTarget() = default;
    ~FrameTarget();
    FrameTarget(const FrameTarget&) = delete;
    FrameTarget& operator=(const FrameTarget&) = delete;

    /// (Re)allocates when the size or sample count changed. False when the driver refuses.
    bool Ensure(glm::ivec2 size, int samples);
    /// Binds the target to draw into, with the viewport set.
    void BindDraw() const;
    /// Resolves the multisampled picture into the readable one.
    void Resolve() const;
    /// Binds the resolved picture to draw on (after Resolve): full-screen passes cost a quarter
    /// of what they would on the multisampled one.
    void BindResolved() const;
    /// Copies the resolved picture to the window's framebuffer, scaled to `windowSize`.
    void Present(glm::ivec2 windowSize) const;
    /// RGBA8, rows bottom-up, of the resolved picture.
    std::vector<std::uint8_t> Read() const;
    glm::ivec2 Size() const { return size_; }

private:
    void Release();
    glm::ivec2 size_{0};
    int samples_ = -1;
    unsigned drawFbo_ = 0, drawColor_ = 0, drawDepth_ = 0;
    unsigned readFbo_ = 0, readColor_ = 0, readDepth_ = 0;
};

}  // namespace cs
