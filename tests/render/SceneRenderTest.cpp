#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <stb_image.h>
#include <unistd.h>

#include "GlFixture.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/scene/CameraView.hpp"
#include "render/GameWindow.hpp"

namespace cs::test {
namespace {

int Brightness(glm::ivec4 c) {
    return c.r + c.g + c.b;
}

std::size_t DistinctColours(const unsigned char* rgb, int w, int h) {
    std::set<int> colours;
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    for (std::size_t i = 0; i < n; ++i)
        colours.insert((rgb[i * 3] << 16) | (rgb[i * 3 + 1] << 8) | rgb[i * 3 + 2]);
    return colours.size();
}

using SceneRender = GlFixture;

// The plan's camera looks north from the south: east must show on the right, north higher up,
// and each object where the camera's projection puts it (the input's pixel convention).
TEST(RenderQuality, SoftwareGlGetsNoMultisamplingAndASmallerShadowMap) {
    struct Case {
        const char* renderer;
        bool software;
    };
    for (const Case& c :
         {Case{"llvmpipe (LLVM 15.0.6, 256 bits)", true}, Case{"softpipe", true},
          Case{"Google SwiftShader", true}, Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
          Case{"NVIDIA GeForce RTX 3060/PCIe/SSE2", false}, Case{"", false}}) {
        const Renderer::Quality q = Renderer::QualityFor(c.renderer);
        EXPECT_EQ(q.samples, c.software ? 0 : 4) << c.renderer;
        EXPECT_EQ(q.shadowSize, c.software ? 512 : 1024) << c.renderer;
    }
}

TEST_F(SceneRender, ObjectsAppearWhereTheCameraSeesThem) {
    PlanCamera();
    Floor();
    GameObject& centre = Box("Centre", {0, 0.5f, 0}, glm::vec3(1), {1, 0.6f, 0.6f, 1});
    GameObject& east = Box("East", {2.5f, 0.5f, 0}, glm::vec3(1), {0.6f, 1, 0.6f, 1});
    GameObject& west = Box("West", {-2.5f, 0.5f, 0}, glm::vec3(1), {0.6f, 0.6f, 1, 1});
    GameObject& north = Box("North", {0, 0.5f, 5}, glm::vec3(1), {1, 1, 0.6f, 1}, "sphere");
    GameObject& south = Box("South", {0, 0.5f, -4}, glm::vec3(1), {1, 0.6f, 1, 1}, "cylinder");
    s.Start();
    s.Frames(1);
    const IdBuffer ids = renderer_->RenderIds(s.world(), kSize);
    const CameraView view = CameraView::FromWorld(s.world(), glm::vec2(kSize));

    for (GameObject* o : {&centre, &east, &west, &north, &south}) {
        SCOPED_TRACE(o->Name());
        const glm::vec3 at = view.WorldToScreen(o->Position());
        EXPECT_EQ(ids.At(static_cast<int>(at.x), static_cast<int>(at.y)), o->Id());
        EXPECT_GT(ids.Count(o->Id()), 50u);
    }
    const glm::vec2 c = ids.Centroid(centre.Id());
    EXPECT_NEAR(c.x, kSize.x / 2.0f, 6.0f);
    EXPECT_GT(ids.Centroid(east.Id()).x, c.x + 40);
    EXPECT_LT(ids.Centroid(west.Id()).x, c.x - 40);
    EXPECT_GT(ids.Centroid(north.Id()).y, c.y + 40);
    EXPECT_LT(ids.Centroid(south.Id()).y, c.y - 40);
    // Nearer things look bigger: the south cylinder is closer than the north sphere.
    EXPECT_GT(ids.Count(south.Id()), ids.Count(north.Id()));
}

TEST_F(SceneRender, HiddenAndOccludedObjectsAreNotDrawn) {
    PlanCamera();
    GameObject& wall = Box("Wall", {0, 3, -2}, {4, 6, 0.3f}, {0.9f, 0.9f, 0.9f, 1});
    GameObject& behind = Box("Behind", {0, 1, 0}, glm::vec3(1), {1, 0, 0, 1});
    GameObject& inactive = Box("Inactive", {2.5f, 0.5f, 0}, glm::vec3(1), {1, 0, 0, 1});
    GameObject& disabled = Box("Disabled", {-2.5f, 0.5f, 0}, glm::vec3(1), {1, 0, 0, 1});
    inactive.SetActive(false);
    s.Start();
    disabled.Get<MeshRenderer>()->SetEnabled(false);
    const IdBuffer ids = renderer_->RenderIds(s.world(), kSize);
    EXPECT_GT(ids.Count(wall.Id()), 100u);
    EXPECT_EQ(ids.Count(behind.Id()), 0u);
    EXPECT_EQ(ids.Count(inactive.Id()), 0u);
    EXPECT_EQ(ids.Count(disabled.Id()), 0u);
    wall.SetActive(false);
    EXPECT_GT(renderer_->RenderIds(s.world(), kSize).Count(behind.Id()), 100u);
}

// A mesh's centre and the object's scale both count.
TEST_F(SceneRender, MeshCentreAndScaleMoveTheShape) {
    PlanCamera();
    GameObject& o = Box("Shifted", {0, 0, 0}, glm::vec3(1), {1, 1, 1, 1});
    o.Get<MeshRenderer>()->center = {3, 0.5f, 0};
    s.Start();
    const CameraView view = CameraView::FromWorld(s.world(), glm::vec2(kSize));
    const glm::vec3 shifted = view.WorldToScreen({3, 0.5f, 0});
    IdBuffer ids = renderer_->RenderIds(s.world(), kSize);
    EXPECT_EQ(ids.At(int(shifted.x), int(shifted.y)), o.Id());
    const std::size_t before = ids.Count(o.Id());
    o.SetLocalScale(glm::vec3(0.5f));
    ids = renderer_->RenderIds(s.world(), kSize);
    EXPECT_LT(ids.Count(o.Id()), before / 2);
}

TEST_F(SceneRender, ShadowFallsAwayFromTheLight) {
    PlanCamera();
    Floor({0.9f, 0.9f, 0.9f, 1});
    Box("Pillar", {0, 1, 0}, {1, 2, 1}, {0.9f, 0.5f, 0.5f, 1});
    Sun({50, 0, 0});  // shining north and down: the shadow lies north of the pillar
    s.Start();
    Render();
    const CameraView view = CameraView::FromWorld(s.world(), glm::vec2(kSize));
    const glm::vec3 shadow = view.WorldToScreen({0, 0, 1.3f});
    const glm::vec3 lit = view.WorldToScreen({0, 0, -1.3f});
    const glm::vec3 side = view.WorldToScreen({2.5f, 0, 1.3f});
    const int dark = Brightness(Pixel(int(shadow.x), int(shadow.y)));
    EXPECT_LT(dark + 60, Brightness(Pixel(int(lit.x), int(lit.y))));
    EXPECT_LT(dark + 60, Brightness(Pixel(int(side.x), int(side.y))));
}

TEST_F(SceneRender, TransparentMeshesBlendOverWhatIsBehind) {
    PlanCamera();
    Floor({0.2f, 0.2f, 0.9f, 1});
    Box("Glass", {0, 1, -2}, {3, 2, 0.1f}, {1, 0.2f, 0.2f, 0.5f});
    s.Start();
    Render();
    const CameraView view = CameraView::FromWorld(s.world(), glm::vec2(kSize));
    const glm::vec3 p = view.WorldToScreen({0, 1, -2});
    const glm::ivec4 c = Pixel(int(p.x), int(p.y));
    EXPECT_GT(c.r, 60);  // the glass's red
    EXPECT_GT(c.b, 40);  // the floor's blue through it
}

// Glossy's program is built on the frame that first draws it, and it draws in that same frame
// beside the programs built with the renderer.
TEST_F(SceneRender, AMaterialBuiltOnFirstUseDrawsInItsFirstFrame) {
    PlanCamera();
    Sun();
    Floor({0.2f, 0.2f, 0.9f, 1});
    GameObject& matte = Box("Matte", {-2, 0.5f, 0}, glm::vec3(1), {0.9f, 0.2f, 0.2f, 1});
    GameObject& glossy = Box("Glossy", {2, 0.5f, 0}, glm::vec3(1), {0.9f, 0.2f, 0.2f, 1});
    glossy.Get<MeshRenderer>()->material = "glossy";
    s.Start();
    Render();
    const CameraView view = CameraView::FromWorld(s.world(), glm::vec2(kSize));
    for (const GameObject* o : {&matte, &glossy}) {
        SCOPED_TRACE(o->Name());
        const glm::vec3 p = view.WorldToScreen(o->Position() + glm::vec3(0, 0.5f, 0));
        const glm::ivec4 c = Pixel(int(p.x), int(p.y));
        EXPECT_GT(c.r, c.b + 60);  // the box's red, not the floor's blue
    }
}

// Seen from above, a thin see-through box shows its top once, as a plane of its colour does:
// its bottom, seen through it, must not darken it a second time.
TEST_F(SceneRender, ASeeThroughBoxShowsItsNearSideOnce) {
    PlanCamera();
    Floor({0.2f, 0.2f, 0.9f, 1});
    const glm::vec4 glass(1, 0.8f, 0.2f, 0.5f);
    Box("Slab", {-2, 0.2f, 0}, {2, 0.1f, 2}, glass);
    Box("Sheet", {2, 0.25f, 0}, {2, 1, 2}, glass, "plane");
    s.Start();
    Render();
    const CameraView view = CameraView::FromWorld(s.world(), glm::vec2(kSize));
    const glm::vec3 slab = view.WorldToScreen({-2, 0.25f, 0});
    const glm::vec3 sheet = view.WorldToScreen({2, 0.25f, 0});
    const glm::ivec4 a = Pixel(int(slab.x), int(slab.y)), b = Pixel(int(sheet.x), int(sheet.y));
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[c], b[c], 6) << "channel " << c;
}

// Drawn straight into the window (software GL) or through the offscreen picture, the frame is
// the same, HUD and vignette included.
TEST_F(SceneRender, DrawingIntoTheWindowGivesTheOffscreenPicture) {
    PlanCamera();
    Floor();
    Box("Pillar", {0, 1, 0}, {1, 2, 1}, {0.9f, 0.5f, 0.5f, 1});
    Box("Glass", {0, 1, -2}, {3, 2, 0.1f}, {1, 0.2f, 0.2f, 0.5f});
    Sun();
    s.Start();
    renderer_->Render(s.world(), kSize, 1.0f / 60.0f);
    const std::vector<std::uint8_t> offscreen = renderer_->ReadPixels();
    renderer_->SetDrawToWindow(true);
    renderer_->Render(s.world(), kSize, 1.0f / 60.0f);
    const std::vector<std::uint8_t> direct = renderer_->ReadPixels();
    ASSERT_EQ(direct.size(), offscreen.size());
    int worst = 0;
    for (std::size_t i = 0; i < direct.size(); i += 4)
        for (std::size_t c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int(direct[i + c]) - int(offscreen[i + c])));
    EXPECT_LE(worst, 1);
}

// With nothing in view the sky fills the screen, lighter up it along a smoothstep; the
// vignette darkens towards a warm shade from a circle round the middle out to the corners and
// leaves the middle alone. Both are checked against their formulas at points over the screen.
TEST_F(SceneRender, TheSkyLightensUpTheScreenAndTheVignetteDarkensOnlyItsEdges) {
    PlanCamera();
    s.Start();
    const glm::vec3 base(0.55f, 0.72f, 0.82f);  // the camera's background
    const auto smooth = [](float lo, float hi, float x) {
        const float t = std::clamp((x - lo) / (hi - lo), 0.0f, 1.0f);
        return t * t * (3.0f - 2.0f * t);
    };
    const auto clip = [](int pixel, int size) {
        return (static_cast<float>(pixel) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
    };
    const auto sky = [&](int y) {
        const glm::vec3 top = glm::mix(base, glm::vec3(1.0f), 0.28f);
        return glm::mix(base, top, smooth(0.0f, 1.0f, (clip(y, kSize.y) + 1.0f) * 0.25f));
    };
    const auto at = [&](const std::vector<std::uint8_t>& rgba, int x, int y) {
        const std::size_t i =
            (static_cast<std::size_t>(y) * kSize.x + static_cast<std::size_t>(x)) * 4;
        return glm::ivec3(rgba[i], rgba[i + 1], rgba[i + 2]);
    };
    const auto show = [](glm::ivec3 c) {
        return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b);
    };
    const auto near = [](glm::ivec3 got, glm::vec3 want) {
        const glm::ivec3 w(glm::round(want * 255.0f));
        return std::abs(got.r - w.r) <= 2 && std::abs(got.g - w.g) <= 2 &&
               std::abs(got.b - w.b) <= 2;
    };
    renderer_->SetVignette(0.0f);
    renderer_->Render(s.world(), kSize, 0.0f);
    const std::vector<std::uint8_t> plain = renderer_->ReadPixels();
    renderer_->SetVignette(0.32f);
    renderer_->Render(s.world(), kSize, 0.0f);
    const std::vector<std::uint8_t> shaded = renderer_->ReadPixels();
    ASSERT_EQ(plain.size(), static_cast<std::size_t>(kSize.x) * kSize.y * 4);

    const float aspect = static_cast<float>(kSize.x) / static_cast<float>(kSize.y);
    const glm::ivec2 points[] = {{135, 240}, {0, 0},     {269, 479}, {0, 479},
                                 {269, 0},   {0, 240},   {135, 0},   {135, 479},
                                 {40, 60},   {220, 400}, {10, 300},  {135, 90}};
    int darkened = 0;
    for (const glm::ivec2 p : points) {
        const glm::vec3 want = sky(p.y);
        ASSERT_TRUE(near(at(plain, p.x, p.y), want))
            << "sky at " << p.x << "," << p.y << ": " << show(at(plain, p.x, p.y)) << " for "
            << show(glm::ivec3(glm::round(want * 255.0f)));
        const glm::vec2 d = glm::vec2(clip(p.x, kSize.x), clip(p.y, kSize.y)) *
                            glm::vec2(aspect, 1.0f) / std::max(aspect, 1.0f);
        const float a = 0.32f * smooth(0.55f, 1.45f, glm::length(d));
        const glm::vec3 drawn = glm::vec3(at(plain, p.x, p.y)) / 255.0f;
        const glm::vec3 vignetted = drawn * (1.0f - a) + glm::vec3(0.18f, 0.12f, 0.10f) * a;
        EXPECT_TRUE(near(at(shaded, p.x, p.y), vignetted))
            << "vignette at " << p.x << "," << p.y << ": " << show(at(shaded, p.x, p.y)) << " for "
            << show(glm::ivec3(glm::round(vignetted * 255.0f)));
        if (a > 0.05f) ++darkened;
        if (a == 0.0f) {
            EXPECT_EQ(at(shaded, p.x, p.y), at(plain, p.x, p.y));
        }
    }
    EXPECT_GE(darkened, 6);  // the corners and edges really are darkened
    // The sky really changes up the screen, and only that way.
    EXPECT_LT(at(plain, 135, 0).r + 10, at(plain, 135, 479).r);
    EXPECT_EQ(at(plain, 0, 200), at(plain, 269, 200));
}

TEST_F(SceneRender, CharactersAreBuiltFromTheirAnimatorAndBody) {
    PlanCamera();
    Floor();
    GameObject& plain = s.Object("Therapist").At({-2, 0, 0});
    s.Add<Animator>(plain);
    GameObject& patient = s.Object("Patient").At({2, 0, 0});
    s.Add<Animator>(patient);
    GameObject& model = s.Object("Model", &patient);
    s.Add<CharacterBody>(model, [](CharacterBody& b) { b.shirtColor = {0.9f, 0.5f, 0.6f, 1}; });
    GameObject& otherModel = s.Object("OtherModel", &patient).Inactive();
    s.Add<CharacterBody>(otherModel);
    // A character whose body is authored as meshes keeps them, with no default body added.
    GameObject& robot = s.Object("Robot").At({0, 0, 2});
    s.Add<Animator>(robot);
    GameObject& shell = s.Object("Shell", &robot).At({0, 0.3f, 0});
    s.Add<MeshRenderer>(shell, [](MeshRenderer& m) { m.size = glm::vec3(0.6f); });
    s.Start();
    const IdBuffer ids = renderer_->RenderIds(s.world(), kSize);
    const CameraView view = CameraView::FromWorld(s.world(), glm::vec2(kSize));
    for (GameObject* o : {&plain, &patient}) {
        SCOPED_TRACE(o->Name());
        const glm::vec3 chest = view.WorldToScreen(o->Position() + glm::vec3(0, 1.1f, 0));
        EXPECT_EQ(ids.At(int(chest.x), int(chest.y)), o->Id());
        // About a person's height on screen: from the feet to above the chest.
        const glm::vec3 overHead = view.WorldToScreen(o->Position() + glm::vec3(0, 2.2f, 0));
        EXPECT_NE(ids.At(int(overHead.x), int(overHead.y)), o->Id());
    }
    // One body drawn for the patient: its inactive model adds nothing.
    EXPECT_EQ(renderer_->LastStats().characters, 0u);  // stats come from colour frames
    Render();
    EXPECT_EQ(renderer_->LastStats().characters, 2u);
    const glm::vec3 overShell = view.WorldToScreen(robot.Position() + glm::vec3(0, 1.2f, 0));
    EXPECT_NE(ids.At(int(overShell.x), int(overShell.y)), robot.Id());
    EXPECT_GT(ids.Count(shell.Id()), 20u);
}

// Phones run GLES 3.0: the same shaders must build and draw there.
TEST(Gles, TheRendererBuildsAndDrawsOnAGlesContext) {
    std::string error;
    auto window = GlWindow::Create(
        {.width = 120, .height = 200, .hidden = true, .vsync = false, .preferGles = true}, &error);
    if (!window) GTEST_SKIP() << "no GL context: " << error;
    if (!window->IsGles()) GTEST_SKIP() << "this driver gives no GLES 3.0 context";
    auto renderer = Renderer::Create(*window, &error);
    ASSERT_TRUE(renderer) << error;
    SceneBuilder s;
    GameObject& cam = s.Object("Camera").Tag("MainCamera").At({0, 11, -8}).Euler({54, 0, 0});
    s.Add<Camera>(cam);
    GameObject& box = s.Object("Box").At({0, 0.5f, 0});
    s.Add<MeshRenderer>(box);
    s.Start();
    renderer->Render(s.world(), {120, 200}, 1.0f / 60);
    const IdBuffer ids = renderer->RenderIds(s.world(), {120, 200});
    EXPECT_EQ(ids.At(60, 100), box.Id());
}

TEST(Screenshot, RunWindowedSavesANonBlankPicture) {
    SceneBuilder s;
    GameObject& cam = s.Object("Camera").Tag("MainCamera").At({0, 11, -8}).Euler({54, 0, 0});
    s.Add<Camera>(cam);
    GameObject& sun = s.Object("Sun").Euler({50, 30, 0});
    s.Add<Light>(sun);
    GameObject& floor = s.Object("Floor");
    s.Add<MeshRenderer>(floor, [](MeshRenderer& m) {
        m.shape = "plane";
        m.size = {16, 1, 16};
        m.color = {0.95f, 0.88f, 0.8f, 1};
    });
    GameObject& couch = s.Object("Couch").At({0, 0.3f, 0});
    s.Add<MeshRenderer>(couch, [](MeshRenderer& m) {
        m.shape = "roundedBox";
        m.size = {2, 0.6f, 0.9f};
        m.color = {0.5f, 0.65f, 0.79f, 1};
    });
    s.Start();
    // Per process: the same test may run at once on Xvfb and offscreen.
    const std::string path = std::string(COUCHSIDE_BINARY_DIR) + "/render_screenshot_" +
                             std::to_string(::getpid()) + ".png";
    std::filesystem::remove(path);
    WindowOptions options;
    options.width = 180;
    options.height = 320;
    options.screenshotPath = path;
    options.frames = 3;
    const int rc = RunWindowed(s.runtime(), options);
    if (rc != 0 && !std::filesystem::exists(path)) {
        std::string error;
        if (!GlWindow::Create({.hidden = true}, &error)) GTEST_SKIP() << "no GL context: " << error;
    }
    ASSERT_EQ(rc, 0);
    int w = 0, h = 0, n = 0;
    unsigned char* png = stbi_load(path.c_str(), &w, &h, &n, 3);
    ASSERT_TRUE(png);
    EXPECT_EQ(w, 180);
    EXPECT_EQ(h, 320);
    // The couch, in its blue, in the middle of the picture; the floor around it.
    const unsigned char* mid = png + (static_cast<std::size_t>(h / 2) * w + w / 2) * 3;
    EXPECT_GT(mid[2], mid[0]);
    EXPECT_GT(DistinctColours(png, w, h), 50u);
    stbi_image_free(png);
    std::filesystem::remove(path);
    EXPECT_TRUE(s.world().QuitRequested());  // the run ends as the application quitting
}

// The game itself, on the authored clinic: `couchside --screenshot` renders and saves it.
TEST(Screenshot, TheGameScreenshotsTheAuthoredClinic) {
    const std::filesystem::path exe =
        std::filesystem::path(COUCHSIDE_BINARY_DIR) / "src/app/couchside";
    if (!std::filesystem::exists(exe)) GTEST_SKIP() << "couchside is not built: " << exe;
    std::string error;
    if (!GlWindow::Create({.width = 64, .height = 64, .hidden = true}, &error))
        GTEST_SKIP() << "no GL context: " << error;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("cs_clinic_shot_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path png = dir / "clinic.png";
    // No display here means the offscreen driver, which the game takes as its display.
    const std::string env = NoDisplayServer() ? "SDL_VIDEODRIVER=offscreen " : "";
    const std::string cmd = env + "'" + exe.string() + "' --content '" + COUCHSIDE_SOURCE_DIR +
                            "/content' --save-dir '" + (dir / "save").string() +
                            "' --screenshot '" + png.string() + "' > '" +
                            (dir / "out.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &n, 3);
    ASSERT_TRUE(pixels) << "no picture at " << png;
    EXPECT_EQ(w, 540);
    EXPECT_EQ(h, 960);
    EXPECT_GT(DistinctColours(pixels, w, h),
              500u);  // shaded furniture, shadows and text, not a flat fill
    stbi_image_free(pixels);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cs::test
