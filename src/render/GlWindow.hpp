#pragma once
#include <memory>
#include <string>

#include <glm/vec2.hpp>

struct SDL_Window;

namespace cs {

struct GlWindowDesc {
    int width = 540;
    int height = 960;
    bool hidden = false;
    bool resizable = true;
    bool vsync = true;
    bool preferGles = false;  // try GLES 3.0 before desktop GL 3.3 (what phones run)
    std::string title = "Couchside";
};

/// An SDL window with an OpenGL 3.3 core (or GLES 3.0) context made current. Owns SDL's video
/// subsystem for its lifetime. With no display to open, the offscreen driver (EGL) is used.
class GlWindow {
public:
    /// Null when no GL context can be made; `error` then says why.
    static std::unique_ptr<GlWindow> Create(const GlWindowDesc& desc, std::string* error = nullptr);
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    SDL_Window* Handle() const { return window_; }
    void* Context() const { return context_; }
    /// Size in window coordinates (what SDL reports mouse positions in).
    glm::ivec2 WindowSize() const;
    /// Size of the framebuffer in pixels (larger than WindowSize on high-DPI screens).
    glm::ivec2 DrawableSize() const;
    bool IsGles() const { return gles_; }
    /// The GLSL version line the shaders start with.
    const char* ShaderHeader() const;
    void Swap();

private:
    GlWindow() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool gles_ = false;
};

/// True when there is no display server to talk to, so windows go to the offscreen driver.
bool NoDisplayServer();

}  // namespace cs
