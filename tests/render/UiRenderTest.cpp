/*
 * Draws small UI and effect scenes with the fixture's renderer and checks them by reading pixels
 * back. A test builds its objects, calls Start and then Render, and samples only after that; a
 * component changed later shows nothing until the next Render. Canvas rects are given in pixels
 * from the bottom-left, so their numbers can be compared directly with the points passed to Pixel.
 * The scene tests at the end have no such rects and project world points through CameraView
 * instead. Colours are compared with thresholds, which leaves room for blending and soft edges.
 */
#include <filesystem>
#include <functional>

#include <stb_image_write.h>
#include <unistd.h>

#include "GlFixture.hpp"
#include "platform/fx/ParticleEffect.hpp"
#include "platform/fx/Polyline.hpp"
#include "platform/services/Log.hpp"
#include "platform/ui/UiElements.hpp"
#include "platform/scene/CameraView.hpp"
#include "render/SpriteCache.hpp"

namespace cs::test {
namespace {

// A screen-space canvas at the fixture's own size (scale factor 1: canvas units are pixels).
struct UiRender : GlFixture {
    // Null until SetUp has run without a skip; Rect hangs its objects here when it is given no
    // parent.
    GameObject* canvas = nullptr;
    void SetUp() override {
        GlFixture::SetUp();
        if (IsSkipped()) return;
        canvas = &s.Object("Canvas").Get();
        s.Add<Canvas>(*canvas, [](Canvas& c) { c.referenceResolution = glm::vec2(kSize); });
    }
    // A rect at `min` (bottom-left, pixels) of `size`, anchored at the bottom-left corner.
    GameObject& Rect(const std::string& name, glm::vec2 min, glm::vec2 size,
                     GameObject* parent = nullptr) {
        GameObject& o = s.Object(name, parent ? parent : canvas);
        s.Add<RectTransform>(o, [&](RectTransform& r) {
            // With anchors and pivot all at zero, the anchored position is the bottom-left corner
            // and sizeDelta is the whole size. {20, 300} with {100, 60} therefore covers x from 20
            // up to 120 and y from 300 up to 360.
            r.anchorMin = r.anchorMax = r.pivot = {0, 0};
            r.anchoredPosition = min;
            r.sizeDelta = size;
        });
        return o;
    }
    Image& Fill(GameObject& o, glm::vec4 color) {
        return s.Add<Image>(o, [&](Image& i) { i.color = color; });
    }
    // Green and blue must be low as well, so white or a bright background does not pass as red.
    bool IsRed(glm::ivec4 c) { return c.r > 200 && c.g < 60 && c.b < 60; }
    // Pixels of a rect satisfying `test`.
    int CountIn(glm::ivec2 min, glm::ivec2 max, const std::function<bool(glm::ivec4)>& test) {
        // The max corner is left out: {100, 300} to {164, 364} visits 64 × 64 = 4096 pixels.
        int n = 0;
        for (int y = min.y; y < max.y; ++y)
            for (int x = min.x; x < max.x; ++x) n += test(Pixel(x, y)) ? 1 : 0;
        return n;
    }
};

// The first four points lie 5 pixels inside or outside the panel's edges, so a rect shifted or
// resized by more than that fails.
TEST_F(UiRender, ImagesFillTheirRectsAndFadeWithTheirGroup) {
    GameObject& panel = Rect("Panel", {20, 300}, {100, 60});
    Fill(panel, {1, 0, 0, 1});
    s.Start();
    Render();
    EXPECT_TRUE(IsRed(Pixel(25, 305)));
    EXPECT_TRUE(IsRed(Pixel(115, 355)));
    EXPECT_FALSE(IsRed(Pixel(125, 305)));
    EXPECT_FALSE(IsRed(Pixel(25, 365)));

    FadingGroup& group = s.Add<FadingGroup>(panel, [](FadingGroup& g) { g.alpha = 0.5f; });
    Render();
    const glm::ivec4 half = Pixel(60, 330);
    // Half of full red is about 127 before the background adds its share, hence the bound of 120.
    // The image itself has no green, so green here can only come from behind it.
    EXPECT_GT(half.r, 120);
    EXPECT_GT(half.g, 40);  // the background shows through
    group.alpha = 0.0f;
    Render();
    EXPECT_FALSE(IsRed(Pixel(60, 330)));
}

struct FillCase {
    const char* method;
    float amount;
    // The "simple" case hides nothing, so its hidden point {0, 0} lies outside the rect, where no
    // image is drawn.
    glm::ivec2 shown, hidden;  // pixels inside a 100 × 100 rect at (50, 50)
};

TEST_F(UiRender, FillMethodsShowTheirShareOfTheImage) {
    // The rect spans 50 to 150 both ways. Horizontal 0.5 ends at x = 100, between 60 and 140;
    // vertical 0.3 ends at y = 80, between 60 and 120. The radial cases turn about (100, 100),
    // where each quarter of the amount is one quadrant.
    const FillCase cases[] = {
        {"horizontal", 0.5f, {60, 100}, {140, 100}},  // from the left
        {"vertical", 0.3f, {100, 60}, {100, 120}},    // from the bottom
        {"radial", 0.25f, {120, 120}, {80, 120}},     // clockwise from the top: top-right only
        {"radial", 0.75f, {80, 80}, {80, 120}},       // everything but the top-left
        {"simple", 0.1f, {140, 140}, {0, 0}},         // fill ignored
    };
    GameObject& o = Rect("Bar", {50, 50}, {100, 100});
    Image& img = Fill(o, {1, 0, 0, 1});
    s.Start();
    for (const FillCase& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.amount));
        // One image serves all the cases, so both fields are set each time; otherwise the previous
        // case's value would carry over.
        img.fillMethod = c.method;
        img.fillAmount = c.amount;
        Render();
        EXPECT_TRUE(IsRed(Pixel(c.shown.x, c.shown.y)));
        EXPECT_FALSE(IsRed(Pixel(c.hidden.x, c.hidden.y)));
    }
}

TEST_F(UiRender, ButtonsLookDimmedWhenTheyCannotBeClicked) {
    GameObject& on = Rect("On", {20, 100}, {80, 40});
    Fill(on, {1, 1, 1, 1});
    s.Add<Button>(on);
    GameObject& off = Rect("Off", {150, 100}, {80, 40});
    Fill(off, {1, 1, 1, 1});
    s.Add<Button>(off, [](Button& b) { b.interactable = false; });
    s.Start();
    Render();
    // The points are the centres of two rects that differ only in position and in being
    // interactable. Comparing them with each other avoids tying the test to an exact dimmed shade.
    EXPECT_GT(Pixel(60, 120).g, Pixel(190, 120).g + 30);
}

TEST_F(UiRender, TextIsDrawnInsideItsRectWhereItsAlignmentPutsIt) {
    GameObject& box = Rect("Label", {10, 200}, {250, 60});
    TextLabel& label = s.Add<TextLabel>(box, [](TextLabel& t) {
        t.text = "Hello 150$";
        t.fontSize = 28;
        t.color = {1, 0, 0, 1};
    });
    s.Start();
    // Scans the whole picture, so red outside the label's rows is caught too. The starting values
    // of lo and hi are out of range on purpose: the first red pixel replaces both, and if there is
    // none the position checks fail.
    auto redColumns = [&] {
        int lo = 1 << 20, hi = -1, n = 0;
        for (int y = 0; y < kSize.y; ++y)
            for (int x = 0; x < kSize.x; ++x)
                if (IsRed(Pixel(x, y))) {
                    EXPECT_TRUE(y >= 200 && y < 260) << x << "," << y;
                    lo = std::min(lo, x), hi = std::max(hi, x), ++n;
                }
        return std::tuple{lo, hi, n};
    };
    Render();
    const auto [lo, hi, n] = redColumns();
    EXPECT_GT(n, 150);
    // The rect covers columns 10 to 259, so its middle is at 135. The tolerance allows for the
    // blank space at the sides of the outer glyphs.
    EXPECT_NEAR((lo + hi) / 2.0, 135.0, 4.0);  // centred
    label.alignment = "left";
    Render();
    EXPECT_NEAR(std::get<0>(redColumns()), 10, 4);
    label.alignment = "right";
    Render();
    EXPECT_NEAR(std::get<1>(redColumns()), 259, 4);

    // Too long for one line: it wraps into two, still inside the rect's width.
    label.text = "Good book, happy mind";
    label.alignment = "center";
    box.Get<RectTransform>()->sizeDelta = {200, 120};
    Render();
    // Lines are runs of rows with red in them, apart by more than the gap under an i's dot.
    int rows = 0, blank = 100;
    // The rect now spans x from 10 to 210 and y from 200 to 320; the column check allows two
    // pixels of spill on either side.
    for (int y = 200; y < 320; ++y) {
        bool any = false;
        for (int x = 0; x < kSize.x; ++x) {
            const bool red = IsRed(Pixel(x, y));
            any = any || red;
            EXPECT_FALSE(red && (x < 8 || x > 212)) << x << "," << y;
        }
        // A red row opens a new line only after more than 5 blank ones: a gap of 3 stays in the
        // same line, a gap of 6 starts another. Starting blank at 100 lets the very first red row
        // count.
        if (any && blank > 5) ++rows;
        blank = any ? 0 : blank + 1;
    }
    EXPECT_EQ(rows, 2);
}

TEST_F(UiRender, EmojiSpritesDrawInColour) {
    GameObject& icon = Rect("Icon", {100, 300}, {64, 64});
    s.Add<Image>(icon, [](Image& i) { i.sprite.ref = "emoji:1F4B5"; });  // a green banknote
    s.Start();
    Render();
    const int green = CountIn({100, 300}, {164, 364},
                              [](glm::ivec4 c) { return c.g > c.r + 40 && c.g > c.b + 20; });
    EXPECT_GT(green, 300);
}

TEST_F(UiRender, FileSpritesComeFromTheContentFolder) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("cs_sprites_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "ui");
    std::vector<unsigned char> blue(std::size_t{8} * 8 * 4);
    // The buffer starts at zero, so setting the third and fourth byte of each pixel gives opaque
    // blue.
    for (std::size_t i = 0; i < blue.size(); i += 4) blue[i + 2] = blue[i + 3] = 255;
    ASSERT_TRUE(stbi_write_png((dir / "ui/blue.png").c_str(), 8, 8, 4, blue.data(), 32));
    SpriteCache::SetContentRoot(dir);
    GameObject& icon = Rect("Icon", {40, 40}, {50, 50});
    s.Add<Image>(icon, [](Image& i) { i.sprite.ref = "ui/blue.png"; });
    GameObject& missing = Rect("Missing", {150, 40}, {50, 50});
    s.Add<Image>(missing, [](Image& i) { i.sprite.ref = "ui/none.png"; });
    s.Start();
    // Two frames, so that a warning repeated on every frame would be counted twice below.
    Render(2);
    // The content root is static and would outlast this test, so it is reset before any check that
    // follows.
    SpriteCache::SetContentRoot({});
    std::filesystem::remove_all(dir);
    const glm::ivec4 c = Pixel(65, 65);
    EXPECT_GT(c.b, 200);
    EXPECT_LT(c.r + c.g, 60);
    // A sprite that cannot be read draws as a plain rect and is named once in the log.
    EXPECT_GT(Pixel(175, 65).r, 200);
    int warnings = 0;
    for (const Log::Entry& e : Log::Recent())
        warnings += e.message.find("ui/none.png") != std::string::npos;
    EXPECT_EQ(warnings, 1);
}

TEST_F(UiRender, WorldSpaceCanvasesSitInTheSceneAndAreHiddenBehindWalls) {
    PlanCamera();
    // At a scale of 0.01 the 100-unit canvas is one metre wide and reaches 0.5 m to each side,
    // which puts the point at x = 0.8 beyond its edge.
    GameObject& world = s.Object("Balloon").At({0, 1, 0}).Euler({54, 0, 0}).Scale(glm::vec3(0.01f));
    s.Add<Canvas>(world, [](Canvas& c) { c.worldSpace = true; });
    s.Add<RectTransform>(world, [](RectTransform& r) { r.sizeDelta = {100, 100}; });
    Fill(world, {1, 0, 0, 1});
    s.Start();
    Render();
    // Built with the picture's own size, so the projected points can be used as pixel coordinates.
    const CameraView view = CameraView::FromWorld(s.world(), glm::vec2(kSize));
    const glm::vec3 at = view.WorldToScreen({0, 1, 0});
    EXPECT_TRUE(IsRed(Pixel(int(at.x), int(at.y))));
    const glm::vec3 off = view.WorldToScreen({0.8f, 1, 0});  // past its 1 m width
    EXPECT_FALSE(IsRed(Pixel(int(off.x), int(off.y))));
    // The wall is the only change between the two pictures, so red vanishing from the same pixel
    // means that the wall hides the canvas.
    Box("Wall", {0, 3, -1.5f}, {4, 6, 0.2f}, {1, 1, 1, 1});
    s.Start();
    Render();
    EXPECT_FALSE(IsRed(Pixel(int(at.x), int(at.y))));
}

TEST_F(UiRender, ParticlesAndPolylinesShowInTheScene) {
    PlanCamera();
    GameObject& fx = s.Object("Fx").At({-1.5f, 1, 0});
    s.Add<ParticleEffect>(fx, [](ParticleEffect& p) {
        // A single slow burst of large particles stays bunched around its object, where the 40 ×
        // 40 pixel window below looks for it.
        p.burst = 30;
        p.emissionRate = 0;
        p.startSpeed = 0.3f;
        p.startSize = 0.6f;
        p.lifetime = 5;
        p.startColor = {1, 0, 0, 1};
    });
    GameObject& aim = s.Object("Aim");
    s.Add<Polyline>(aim, [](Polyline& l) {
        l.points = {{1, 0.2f, -1}, {1.5f, 0.2f, 0}, {1.5f, 0.2f, 1}};
        l.width = 0.3f;
        l.color = {0, 0, 1, 1};
    });
    s.Start();
    Render(20);
    ASSERT_GT(renderer_->LastStats().particles, 0u);
    const CameraView view = CameraView::FromWorld(s.world(), glm::vec2(kSize));
    const glm::vec3 fxAt = view.WorldToScreen(fx.Position());
    EXPECT_GT(CountIn(glm::ivec2(fxAt) - 20, glm::ivec2(fxAt) + 20,
                      [&](glm::ivec4 c) { return IsRed(c); }),
              50);
    // The middle of the line's last segment, which runs along x = 1.5 from z = 0 to z = 1.
    const glm::vec3 lineAt = view.WorldToScreen({1.5f, 0.2f, 0.5f});
    const glm::ivec4 c = Pixel(int(lineAt.x), int(lineAt.y));
    EXPECT_GT(c.b, 200);
    EXPECT_LT(c.r, 60);
}

}  // namespace
}  // namespace cs::test
