#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include "GlFixture.hpp"
#include "render/FrameTarget.hpp"
#include "render/QuadBatch.hpp"
#include "render/TextRenderer.hpp"

namespace cs::test {
namespace {

// Text drawn by a text renderer of its own into an offscreen picture, in pixels.
struct TextAtlas : GlFixture {
    // Made and freed while the fixture's context is current.
    std::unique_ptr<QuadBatch> batch;
    std::unique_ptr<FrameTarget> target;

    void SetUp() override {
        GlFixture::SetUp();
        if (IsSkipped()) return;
        batch = std::make_unique<QuadBatch>();
        target = std::make_unique<FrameTarget>();
        std::string error;
        ASSERT_TRUE(batch->Init(window_->ShaderHeader(), &error)) << error;
        ASSERT_TRUE(target->Ensure(kSize, 0));
    }
    void TearDown() override {
        batch.reset();
        target.reset();
        GlFixture::TearDown();
    }
    // One frame: "Ag" large in the upper half, then each of `crowd` squeezed into the bottom
    // strip. Returns the picture; `quads` is how many glyphs were drawn.
    std::vector<std::uint8_t> Frame(TextRenderer& text, const std::vector<std::string>& crowd,
                                    std::size_t& quads) {
        text.BeginFrame();
        target->BindDraw();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        batch->ResetCount();
        batch->Begin(glm::ortho(0.0f, float(kSize.x), 0.0f, float(kSize.y)));
        TextStyle big{.size = 150.0f, .rasterPixels = 128};
        text.Draw(*batch, "Ag", {10, 260}, {260, 470}, big, 1.0f);
        TextStyle huge{.size = 20.0f, .rasterPixels = 256};
        for (const std::string& line : crowd)
            text.Draw(*batch, line, {0, 0}, {270, 100}, huge, 1.0f);
        batch->Flush();
        quads = batch->QuadsDrawn();
        return target->Read();
    }
    // The largest difference of any channel in the rows from `fromRow` up.
    static int Difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                          int fromRow) {
        int worst = 0;
        for (std::size_t i = static_cast<std::size_t>(fromRow) * kSize.x * 4; i < a.size(); ++i)
            worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
        return worst;
    }
};

// Glyphs rasterised at 256 pixels overflow the first atlas twice over in one frame: every one
// is still drawn, the text queued before the atlas grew looks as it did, and so does the same
// text drawn from the grown atlas in the next frame.
TEST_F(TextAtlas, GrowingMidFrameKeepsEveryGlyph) {
    std::string error;
    TextRenderer alone, crowded;
    ASSERT_TRUE(alone.Init(&error)) << error;
    ASSERT_TRUE(crowded.Init(&error)) << error;
    std::size_t quads = 0;
    const std::vector<std::uint8_t> reference = Frame(alone, {}, quads);
    ASSERT_EQ(quads, 2u);
    EXPECT_EQ(alone.AtlasSize(), TextRenderer::kFirstAtlasSize);

    const std::string letters = "BCDEFGHIJKLMNOPQRSTUVWXYZbcdefhijklmnopq";
    const std::vector<std::uint8_t> first = Frame(crowded, {letters}, quads);
    EXPECT_EQ(quads, 2 + letters.size());
    EXPECT_GE(crowded.AtlasSize(), TextRenderer::kFirstAtlasSize * 4);
    EXPECT_LE(Difference(first, reference, 150), 2);
    int lit = 0;
    for (std::size_t i = 150u * kSize.x * 4; i < reference.size(); i += 4)
        lit += reference[i] > 128;
    EXPECT_GT(lit, 2000) << "the reference shows the letters";

    const std::vector<std::uint8_t> next = Frame(crowded, {}, quads);
    EXPECT_EQ(quads, 2u);
    EXPECT_LE(Difference(next, reference, 150), 2);
}

}  // namespace
}  // namespace cs::test
