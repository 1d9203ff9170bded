/*
 * Feeds hand-built SDL events to an SdlInputSource and checks what the scene's input reports after
 * the next frame. The fixture installs the source before the scene starts, and each test then
 * sends events, steps a frame and reads pointer or key state. Stepping comes before reading
 * because pressed and released states are judged frame by frame. No window or real device takes
 * part.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "render/SdlInputSource.hpp"
#include "support/SceneBuilder.hpp"

namespace cs::test {
namespace {

// SDL_Event is a union, so the type decides whether the motion or the button member is filled. Any
// type but motion becomes a left-button event.
SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x, e.motion.y = y, e.motion.which = which;
    } else {
        e.button.x = x, e.button.y = y, e.button.button = SDL_BUTTON_LEFT, e.button.which = which;
    }
    return e;
}

SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x, e.tfinger.y = y;
    return e;
}

SDL_Event KeyEvent(Uint32 type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    return e;
}

struct SdlInput : ::testing::Test {
    SceneBuilder s;
    SdlInputSource source;
    const glm::ivec2 window{540, 960};
    void SetUp() override {
        s.input().SetSource(&source);
        s.Start();
    }
    // Members are destroyed in reverse order, so `source` goes before `s`; detaching it here keeps
    // the input from holding a dangling pointer.
    void TearDown() override { s.input().SetSource(nullptr); }
    // `pixels` is the framebuffer size; by default it equals the window, giving a scale of 1.
    void Send(const SDL_Event& e, glm::ivec2 pixels = {540, 960}) {
        source.Handle(e, window, pixels);
    }
};

TEST_F(SdlInput, MousePositionsTurnBottomLeftAndScaleToPixels) {
    Send(Mouse(SDL_MOUSEBUTTONDOWN, 0, 0));
    s.Frames(1);
    EXPECT_TRUE(s.input().PointerDown());
    EXPECT_EQ(s.input().PointerPosition(), glm::vec2(0, 959));  // the top row

    Send(Mouse(SDL_MOUSEMOTION, 100, 959));
    s.Frames(1);
    EXPECT_TRUE(s.input().PointerHeld());
    EXPECT_FALSE(s.input().PointerDown());
    EXPECT_EQ(s.input().PointerPosition(), glm::vec2(100, 0));  // the bottom row

    // A high-DPI framebuffer twice the window's size.
    Send(Mouse(SDL_MOUSEBUTTONUP, 10, 900), {1080, 1920});
    // The flip comes before the scaling: 959 - 900 = 59, doubled to 118. Scaling first would give
    // 1919 - 1800 = 119.
    s.Frames(1);
    EXPECT_TRUE(s.input().PointerUp());
    EXPECT_EQ(s.input().PointerPosition(), glm::vec2(20, 118));
}

TEST_F(SdlInput, TheFirstFingerIsThePointerAndOthersAreIgnored) {
    Send(Finger(SDL_FINGERDOWN, 7, 0.25f, 0.25f));
    Send(Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f));
    Send(Mouse(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_TOUCH_MOUSEID));  // SDL's mouse copy of a touch
    s.Frames(1);
    EXPECT_TRUE(s.input().PointerDown());
    // Finger coordinates are fractions of the window: 0.25 * 540 = 135 and (1 - 0.25) * 960 = 720.
    // Had the mouse copy counted, this would read (1, 958).
    EXPECT_EQ(s.input().PointerPosition(), glm::vec2(135, 720));
    Send(Finger(SDL_FINGERMOTION, 8, 0.5f, 0.5f));
    Send(Finger(SDL_FINGERUP, 8, 0.5f, 0.5f));
    s.Frames(1);
    EXPECT_TRUE(s.input().PointerHeld());
    EXPECT_EQ(s.input().PointerPosition(), glm::vec2(135, 720));
    Send(Finger(SDL_FINGERUP, 7, 0.5f, 1.0f));
    s.Frames(1);
    EXPECT_TRUE(s.input().PointerUp());
    EXPECT_EQ(s.input().PointerPosition(), glm::vec2(270, 0));
}

TEST_F(SdlInput, KeysMapAndLosingFocusReleasesEverything) {
    const std::pair<SDL_Keycode, Key> table[] = {
        {SDLK_SPACE, Key::Space},
        {SDLK_ESCAPE, Key::Escape},
        {SDLK_AC_BACK, Key::Escape},
        {SDLK_LEFT, Key::LeftArrow},
        {SDLK_F1, Key::F1},
        {SDLK_a, Key::A},
        {SDLK_z, Key::Z},
        {SDLK_KP_0, Key::Keypad0},
        {SDLK_KP_9, Key::Keypad9},
        {SDLK_KP_3, Key::Keypad3},
        {SDLK_RETURN, Key::Return},
        {SDLK_BACKSPACE, Key::Backspace},
    };
    for (const auto& [sdl, key] : table)
        EXPECT_EQ(SdlInputSource::MapKey(sdl), key) << SDL_GetKeyName(sdl);
    EXPECT_FALSE(SdlInputSource::MapKey(SDLK_F5));

    Send(KeyEvent(SDL_KEYDOWN, SDLK_d));
    SDL_Event repeat = KeyEvent(SDL_KEYDOWN, SDLK_d);
    repeat.key.repeat = 1;
    // Pressed along with the key so that ReleaseAll has both a key and the pointer to let go.
    Send(Mouse(SDL_MOUSEBUTTONDOWN, 5, 5));
    s.Frames(1);
    EXPECT_TRUE(s.input().KeyDown(Key::D));
    Send(repeat);
    s.Frames(1);
    EXPECT_FALSE(s.input().KeyDown(Key::D));  // held, not pressed again
    EXPECT_TRUE(s.input().KeyHeld(Key::D));
    EXPECT_GT(s.input().Axis("Horizontal"), 0.0f);

    source.ReleaseAll();
    s.Frames(1);
    EXPECT_FALSE(s.input().KeyHeld(Key::D));
    // The release shows as a pointer-up in the next frame, not just as a hold that vanishes.
    EXPECT_TRUE(s.input().PointerUp());
    EXPECT_FALSE(s.input().PointerHeld());
}

}  // namespace
}  // namespace cs::test
