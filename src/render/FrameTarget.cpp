/*
 * Owns the framebuffers a frame is drawn into, resolved in and copied out of. The order is Ensure,
 * BindDraw, Resolve, then optionally BindResolved, and finally Present or Read. Without
 * multisampling drawFbo_ stays 0, so drawing goes straight to the readable target and Resolve does
 * nothing. All of it, the destructor included, needs the GL context current. Resolve, Present and
 * Read leave framebuffer 0 bound, so bind again before drawing more.
 */
#include "render/FrameTarget.hpp"

#include <epoxy/gl.h>
#include <glm/common.hpp>

namespace cs {

FrameTarget::~FrameTarget() {
    Release();
}

void FrameTarget::Release() {
    const GLuint fbos[] = {drawFbo_, readFbo_};
    const GLuint rbs[] = {drawColor_, drawDepth_, readColor_, readDepth_};
    for (GLuint f : fbos)
        if (f) glDeleteFramebuffers(1, &f);
    for (GLuint r : rbs)
        if (r) glDeleteRenderbuffers(1, &r);
    // Zeroed names make a second Release harmless and tell Ensure that nothing is allocated.
    drawFbo_ = drawColor_ = drawDepth_ = readFbo_ = readColor_ = readDepth_ = 0;
}

bool FrameTarget::Ensure(glm::ivec2 size, int samples) {
    // A window can report a zero size; at least 1x1 keeps the attachments valid.
    size = glm::max(size, glm::ivec2(1));
    if (size == size_ && samples == samples_ && readFbo_) return true;
    Release();
    size_ = size;
    samples_ = samples;
    auto makeTarget = [&](GLuint& fbo, GLuint& color, GLuint& depth, int n) {
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        // With n = 0 this allocates ordinary single-sample storage, so one lambda serves both
        // targets.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, GL_RGBA8, size.x, size.y);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, GL_DEPTH_COMPONENT24, size.x, size.y);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    };
    // The readable target gets depth as well, because without multisampling the scene is drawn
    // into it directly.
    bool ok = makeTarget(readFbo_, readColor_, readDepth_, 0);
    if (ok && samples > 0) ok = makeTarget(drawFbo_, drawColor_, drawDepth_, samples);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return ok;
}

void FrameTarget::BindDraw() const {
    glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_ ? drawFbo_ : readFbo_);
    glViewport(0, 0, size_.x, size_.y);
}

void FrameTarget::BindResolved() const {
    glBindFramebuffer(GL_FRAMEBUFFER, readFbo_);
    glViewport(0, 0, size_.x, size_.y);
}

void FrameTarget::Resolve() const {
    if (!drawFbo_) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, readFbo_);
    // Only colour is resolved, so the readable target's depth does not hold the scene's. The
    // rectangles must match in size, as GL does not scale while resolving on every version.
    glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, size_.x, size_.y, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void FrameTarget::Present(glm::ivec2 windowSize) const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, windowSize.x, windowSize.y);
    // Filters only when the sizes differ; an equal size is copied pixel for pixel.
    glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, windowSize.x, windowSize.y, GL_COLOR_BUFFER_BIT,
                      size_ == windowSize ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::vector<std::uint8_t> FrameTarget::Read() const {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size_.x) * size_.y * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, readFbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size_.x, size_.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return pixels;
}

}  // namespace cs
