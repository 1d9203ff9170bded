#pragma once
#include <string>

#include <glm/vec2.hpp>

#include "platform/runtime/Runtime.hpp"
#include "render/IdBuffer.hpp"

namespace cs {

struct WindowOptions {
    int width = 540;
    int height = 960;
    std::string screenshotPath;
    int frames = 60;
    /// Replays scripted input instead of the mouse and keyboard (window events still count).
    InputSource* script = nullptr;
    /// Asks the display for the screen's usable part and keeps the HUD inside it; off when the
    /// player's own insets were given.
    bool platformSafeArea = true;
};

/// True when $DISPLAY or $WAYLAND_DISPLAY (or SDL_VIDEODRIVER) is set and SDL can start its
/// video subsystem.
bool DisplayAvailable();

/// The game's main loop in a window: steps the world with the real frame time (at most 0.1 s),
/// draws it and feeds input, until the window closes or the game quits; focus loss or
/// minimising pauses the application. With a screenshot path it renders `frames` frames at a
/// fixed 1/60 s step, saves the PNG and returns (offscreen when there is no display).
/// Returns the process exit code.
int RunWindowed(Runtime& runtime, const WindowOptions& options);

/// Renders `world` once, offscreen at `size`, as object ids: which object each pixel shows.
/// An empty buffer when no GL context can be made (`error` says why).
IdBuffer RenderObjectIds(const World& world, glm::ivec2 size, std::string* error = nullptr);

}  // namespace cs
