// The authored clinic as the camera sees it: the player, a couch, a shelf and the wallet label
// are drawn where they should be.
#include <gtest/gtest.h>

#include <set>

#include "GlFixture.hpp"
#include "clinic/SaveKeys.hpp"
#include "data/ContentLibrary.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/scene/CameraView.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/ui/UiElements.hpp"
#include "platform/ui/UiLayout.hpp"

namespace cs::test {
namespace {

class ClinicView : public GlFixture {
protected:
    void SetUp() override {
        GlFixture::SetUp();
        if (IsSkipped()) return;
        const std::filesystem::path content = COUCHSIDE_SOURCE_DIR "/content";
        AnimatorController::SetContentRoot(content);
        // A returning player standing between the shelves and the couches.
        s.runtime().Prefs().SetFloat(keys::PlayerX, -3.0f);
        s.runtime().Prefs().SetFloat(keys::PlayerZ, 1.0f);
        library_.emplace(s.world(), content);
        const LoadResult r = library_->LoadScene(content / "clinic/clinic.scene.json");
        ASSERT_TRUE(r) << r.error;
        s.Start();
        Render(90);  // the camera rig settles behind the player
    }
    void TearDown() override {
        GlFixture::TearDown();
        library_.reset();
    }

    /// Pixels showing `root` or anything under it, and where they are on average.
    std::pair<std::size_t, glm::vec2> Drawn(const IdBuffer& ids, const GameObject& root) {
        const std::set<std::uint32_t> tree = IdTree(root);
        std::size_t n = 0;
        glm::vec2 sum(0.0f);
        for (int y = 0; y < ids.size.y; ++y)
            for (int x = 0; x < ids.size.x; ++x) {
                const ObjectId id = ids.At(x, y);
                if (!id || !tree.count(id.index) || s.world().Get(id) == nullptr) continue;
                ++n;
                sum += glm::vec2(x, y);
            }
        return {n, n ? sum / static_cast<float>(n) : glm::vec2(-1.0f)};
    }

    std::optional<ContentLibrary> library_;
};

TEST_F(ClinicView, PlayerCouchAndShelfAreDrawnWhereTheCameraSeesThem) {
    const IdBuffer ids = renderer_->RenderIds(s.world(), kSize);
    const CameraView view = CameraView::FromWorld(s.world(), glm::vec2(kSize));
    for (const char* path : {"Player", "Room0/CouchB", "Room0/BookShelf1"}) {
        GameObject* o = s.world().FindByPath(path);
        ASSERT_NE(o, nullptr) << path;
        const auto [count, centroid] = Drawn(ids, *o);
        EXPECT_GT(count, 40u) << path;
        // The drawn pixels sit around where the object's position projects (within a sixth of
        // the screen: meshes extend from their pivots).
        const glm::vec3 projected = view.WorldToScreen(o->Position() + glm::vec3(0, 0.5f, 0));
        EXPECT_LT(glm::distance(centroid, glm::vec2(projected)), kSize.y / 6.0f) << path;
    }
}

TEST_F(ClinicView, TheWalletLabelShowsTheBalanceInItsCorner) {
    GameObject* wallet = s.world().FindByPath("Canvas/InGame/WalletBox/Wallet");
    ASSERT_NE(wallet, nullptr);
    EXPECT_EQ(wallet->Get<TextLabel>()->text, "0$");
    const auto rects = UiLayout::Compute(s.world(), glm::vec2(kSize));
    const UiRect* rect = UiLayout::Find(rects, *wallet);
    ASSERT_NE(rect, nullptr);
    EXPECT_GT(rect->min.y, kSize.y * 0.75f);  // at the top of the screen
    // Text is drawn there: the label's rect holds its yellow-ish glyph colour next to the panel.
    std::set<int> tones;
    for (int y = static_cast<int>(rect->min.y); y < static_cast<int>(rect->max.y); ++y)
        for (int x = static_cast<int>(rect->min.x); x < static_cast<int>(rect->max.x); ++x) {
            const glm::ivec4 p = Pixel(x, y);
            tones.insert((p.r / 32) * 64 + (p.g / 32) * 8 + p.b / 32);
        }
    EXPECT_GT(tones.size(), 3u);
}

}  // namespace
}  // namespace cs::test
