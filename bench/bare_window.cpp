// The floor for the game's start-up and memory: a bare SDL2 + OpenGL 3.3 core window the size
// of the game's, cleared and swapped, built with the same compiler and nothing of the game.
// Prints when its first frame was swapped after launch (the launcher's CLOCK_MONOTONIC stamp
// in COUCHSIDE_LAUNCHED_NS, as the game reads it) and its peak resident memory.
//
//     bare_window [FRAMES]   (default 1)
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include <SDL.h>
#include <epoxy/gl.h>

namespace {

double MillisecondsSinceLaunch() {
    const char* stamp = std::getenv("COUCHSIDE_LAUNCHED_NS");
    if (!stamp || !*stamp) return -1.0;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double ns = static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
    return (ns - std::strtod(stamp, nullptr)) / 1e6;
}

long PeakResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          540, 960, SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(0);
    double first = 0.0;
    for (int i = 0; i < frames; ++i) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        glClearColor(0.93f, 0.85f, 0.72f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GL_SwapWindow(window);
        if (i == 0) {
            glFinish();
            first = MillisecondsSinceLaunch();
        }
        if (frames > 1) SDL_Delay(16);
    }
    std::printf("bare_window: first frame shown %.0f ms after launch, peak resident %ld kB\n",
                first, PeakResidentKb());
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
