#pragma once

union SDL_Event;
struct SDL_Window;

namespace cs {

class World;

/// Figures the overlay shows about the last frames.
struct FrameStats {
    float frameMs = 0.0f;   // wall time between frames, averaged
    float updateMs = 0.0f;  // the world's step
    float renderMs = 0.0f;  // building and submitting the picture
    int drawnItems = 0;
    int uiElements = 0;
    int particles = 0;
};

/// The developer overlay (Dear ImGui), toggled with F1: frame times, object, patient and agent
/// counts, and the fields of every couch and patient, read generically through field tables.
class DebugOverlay {
public:
    DebugOverlay(SDL_Window* window, void* glContext, bool gles);
    ~DebugOverlay();
    DebugOverlay(const DebugOverlay&) = delete;
    DebugOverlay& operator=(const DebugOverlay&) = delete;

    /// True when the overlay takes the event (the pointer is over it), so the game must not.
    bool Handle(const SDL_Event& event);
    void Toggle() { visible_ = !visible_; }
    bool Visible() const { return visible_; }
    void SetVisible(bool v) { visible_ = v; }
    /// Draws into the window's framebuffer, over the presented picture.
    void Draw(const World& world, const FrameStats& stats);

private:
    bool visible_ = false;
    bool ok_ = false;
};

}  // namespace cs
