// The opening view of the authored clinic on phones of different shapes: the player, the room's
// shelves, couches and desk all on screen, none under the HUD, and hardly any void around.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "GlFixture.hpp"
#include "buildout/PurchasableItem.hpp"
#include "clinic/LevelManager.hpp"
#include "clinic/SaveKeys.hpp"
#include "data/ContentLibrary.hpp"
#include "patients/PatientDisplay.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/fx/FollowCamera.hpp"
#include "platform/input/Input.hpp"
#include "platform/scene/CameraView.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/ui/UiElements.hpp"
#include "platform/ui/UiLayout.hpp"
#include "tutorial/TutorialDisplay.hpp"

namespace cs::test {
namespace {

struct Screen {
    const char* name;
    glm::ivec2 size;
};

class ClinicFraming : public GlFixture, public ::testing::WithParamInterface<Screen> {
protected:
    void SetUp() override { GlFixture::SetUp(); }
    /// The authored clinic on this screen: a new player's first frame, or (`returning`) a
    /// player past the tutorial, whose patients come at once.
    void Open(bool returning) {
        const std::filesystem::path content = COUCHSIDE_SOURCE_DIR "/content";
        AnimatorController::SetContentRoot(content);
        if (returning) s.runtime().Prefs().SetInt(keys::TutorialCompleted, 1);
        library_.emplace(s.world(), content);
        const LoadResult r = library_->LoadScene(content / "clinic/clinic.scene.json");
        ASSERT_TRUE(r) << r.error;
        s.input().SetScreenSize(glm::vec2(GetParam().size));
        s.Start();
        s.Frames(1);
    }
    void TearDown() override {
        GlFixture::TearDown();
        library_.reset();
    }

    static bool Has(const GameObject& o, const char* type) {
        for (const auto& c : o.Components())
            if (c->Type().name == type) return true;
        return false;
    }
    /// The objects a new player must see: the player and the active shelves, couches, desk and
    /// book cart of the first room.
    std::vector<GameObject*> KeyObjects() {
        std::vector<GameObject*> out{s.world().FindByPath("Player")};
        std::vector<GameObject*> stack{s.world().FindByPath("Room0")};
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            if (!o || !o->ActiveInHierarchy()) continue;
            if (Has(*o, "BookShelfDisplay") || Has(*o, "CouchDisplay") || Has(*o, "ShopDisplay") ||
                Has(*o, "BookReturnDisplay"))
                out.push_back(o);
            for (GameObject* c : o->Children()) stack.push_back(c);
        }
        return out;
    }
    static void Tree(const GameObject& root, std::set<std::uint32_t>& ids) {
        if (!root.ActiveInHierarchy()) return;
        ids.insert(root.Id().index);
        for (const GameObject* c : root.Children()) Tree(*c, ids);
    }
    /// What the HUD draws: the visible boxes of the screen-space canvases (the tutorial's step
    /// banner and hand among them).
    std::vector<UiRect> Hud(glm::ivec2 size) {
        std::vector<UiRect> hud;
        for (const UiRect& r : UiLayout::Compute(s.world(), glm::vec2(size))) {
            if (r.canvas->worldSpace || r.alpha < 0.01f) continue;
            const Image* image = r.object->Get<Image>();
            const TextLabel* label = r.object->Get<TextLabel>();
            if ((image && image->Enabled() && image->color.a > 0.01f) ||
                (label && label->Enabled() && !label->text.empty()))
                hud.push_back(r);
        }
        return hud;
    }
    /// An object's pixels in the id buffer: how many, their bounds, how many under the HUD (and
    /// how many under the world's signs and tags, when given their boxes).
    struct Seen {
        std::size_t drawn = 0, covered = 0, signed_ = 0;
        glm::ivec2 lo{1 << 20}, hi{-1};
    };
    static Seen Look(const IdBuffer& ids, const GameObject& o, const std::vector<UiRect>& hud,
                     const std::vector<std::pair<glm::vec2, glm::vec2>>& signs = {}) {
        std::set<std::uint32_t> tree;
        Tree(o, tree);
        Seen seen;
        for (int y = 0; y < ids.size.y; ++y)
            for (int x = 0; x < ids.size.x; ++x) {
                const ObjectId id = ids.At(x, y);
                if (!id || !tree.count(id.index)) continue;
                ++seen.drawn;
                seen.lo = glm::min(seen.lo, glm::ivec2(x, y));
                seen.hi = glm::max(seen.hi, glm::ivec2(x, y));
                const glm::vec2 at = glm::vec2(x, y) + 0.5f;
                for (const UiRect& r : hud)
                    if (r.Contains(at)) {
                        ++seen.covered;
                        break;
                    }
                for (const auto& [lo, hi] : signs)
                    if (at.x >= lo.x && at.x <= hi.x && at.y >= lo.y && at.y <= hi.y) {
                        ++seen.signed_;
                        break;
                    }
            }
        return seen;
    }
    static bool UnderHud(glm::vec2 p, const std::vector<UiRect>& hud) {
        for (const UiRect& r : hud)
            if (r.Contains(p)) return true;
        return false;
    }

    /// The player, the room's shelves, couches and desk, and every patient lying on a couch
    /// show no more than a few pixels of edge under the HUD, and no balloon or sign on screen
    /// lies under it.
    void ExpectClearOfTheHud(const std::string& where) {
        constexpr std::size_t kEdge = 4;  // pixels of an edge the rasteriser may round under
        const glm::ivec2 size = GetParam().size;
        const IdBuffer ids = renderer_->RenderIds(s.world(), size);
        const std::vector<UiRect> hud = Hud(size);
        std::vector<GameObject*> keys = KeyObjects();
        for (GameObject* o : s.world().Roots())
            if (const auto* p = o->Get<PatientDisplay>();
                p && o->ActiveInHierarchy() && p->isLaying)
                keys.push_back(o);
        for (const GameObject* key : keys) {
            const Seen seen = Look(ids, *key, hud);
            if (key != keys.front() && seen.drawn < 30) continue;  // out of view
            EXPECT_GT(seen.drawn, 30u) << key->Path() << where;
            EXPECT_LE(seen.covered, kEdge) << key->Path() << where << ": " << seen.covered << " of "
                                           << seen.drawn << " pixels under the HUD";
        }
        renderer_->Render(s.world(), size, SceneBuilder::kFrame);
        for (const auto& t : renderer_->WorldTexts()) {
            if (t.capPixels <= 0.0f) continue;
            for (const UiRect& r : hud) {
                const bool apart = t.boxMax.x <= r.min.x + 1 || r.max.x <= t.boxMin.x + 1 ||
                                   t.boxMax.y <= r.min.y + 1 || r.max.y <= t.boxMin.y + 1;
                EXPECT_TRUE(apart)
                    << t.object->Path() << where << " lies under " << r.object->Path();
            }
        }
    }

    std::optional<ContentLibrary> library_;
};

TEST_P(ClinicFraming, TheFirstFrameShowsTheRoomsKeyObjectsClearOfTheHudOnTheClinic) {
    Open(false);
    const glm::ivec2 size = GetParam().size;
    const IdBuffer ids = renderer_->RenderIds(s.world(), size);
    const CameraView view = CameraView::FromWorld(s.world(), glm::vec2(size));

    const std::vector<UiRect> hud = Hud(size);
    // Where the signs and price tags are drawn over the scene.
    renderer_->Render(s.world(), size, SceneBuilder::kFrame);
    std::vector<std::pair<glm::vec2, glm::vec2>> signs;
    for (const auto& t : renderer_->WorldTexts()) signs.emplace_back(t.boxMin, t.boxMax);

    const std::vector<GameObject*> keys = KeyObjects();
    ASSERT_GE(keys.size(), 5u);  // at least the player, a shelf, a couch, the desk and the cart
    for (const GameObject* key : keys) {
        ASSERT_NE(key, nullptr);
        const Seen seen = Look(ids, *key, hud, signs);
        const std::string what = key->Path() + " at " + GetParam().name;
        EXPECT_GT(seen.drawn, 30u) << what;
        // Wholly on screen: its pivot projects inside, and its pixels keep off the border.
        const glm::vec3 p = view.WorldToScreen(key->Position());
        EXPECT_TRUE(p.x > 0 && p.x < static_cast<float>(size.x) && p.y > 0 &&
                    p.y < static_cast<float>(size.y) && p.z > 0 && p.z < 1)
            << what;
        EXPECT_GT(seen.lo.x, 0) << what;
        EXPECT_GT(seen.lo.y, 0) << what;
        EXPECT_LT(seen.hi.x, size.x - 1) << what;
        EXPECT_LT(seen.hi.y, size.y - 1) << what;
        EXPECT_LE(seen.covered * 10, seen.drawn)
            << what << ": " << seen.covered << " of " << seen.drawn << " pixels under the HUD";
        // The furniture is seen, not only its sign: at most a quarter of it lies under a sign
        // or tag (the player may stand under the trail's arrow).
        if (key != keys.front()) {
            EXPECT_LE(seen.signed_ * 4, seen.drawn)
                << what << ": " << seen.signed_ << " of " << seen.drawn << " pixels under signs";
        }
    }

    // Outside the clinic nothing is drawn: the empty pixels are the void around it. (The tallest
    // phones show the room's whole width over more depth than the room has; the view keeps its
    // near edge on the floor and the tall north wall fills the rest.)
    std::size_t empty = 0;
    for (const ObjectId id : ids.pixels)
        if (!id) ++empty;
    EXPECT_LE(empty * 10, ids.pixels.size())
        << empty << " of " << ids.pixels.size() << " pixels show the void";
}

// A new player walks to each place the tutorial points at. Wherever the camera follows it,
// the player and the place it is led to are on screen and clear of the HUD (the step banner
// and the hand hint count), and a shelf, couch or desk in view is not hidden under the HUD.
TEST_P(ClinicFraming, WhileFollowingThePlayerAndEachTutorialTargetStayClearOfTheHud) {
    Open(false);
    const glm::ivec2 size = GetParam().size;
    GameObject* player = s.world().FindByPath("Player");
    GameObject* guide = s.world().FindByPath("Tutorial/Guide");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(guide, nullptr);
    const auto* tutorial = guide->Get<TutorialDisplay>();
    ASSERT_NE(tutorial, nullptr);
    ASSERT_GE(tutorial->tutorialTargets.size(), 4u);
    for (GameObject* target : tutorial->tutorialTargets) {
        ASSERT_NE(target, nullptr);
        // Stand 1.6 m short of it, on the side of the room's middle, and let the camera settle.
        const glm::vec3 at = target->Position();
        glm::vec3 from = glm::vec3(0, 0, 2) - at;
        from.y = 0.0f;
        player->SetPosition(at + glm::normalize(from) * 1.6f);
        s.Seconds(2.5);
        const std::string where = " by " + target->Path() + " at " + GetParam().name;
        const CameraView view = CameraView::FromWorld(s.world(), glm::vec2(size));
        ExpectClearOfTheHud(where);
        // The place itself (a pad, or a marker on the floor): on screen, clear of the HUD.
        const glm::vec3 p = view.WorldToScreen(at);
        const bool onScreen = p.x > 0 && p.x < static_cast<float>(size.x) && p.y > 0 &&
                              p.y < static_cast<float>(size.y) && p.z < 1;
        EXPECT_TRUE(onScreen) << "the target" << where;
        EXPECT_FALSE(UnderHud(glm::vec2(p), Hud(size))) << "the target" << where;
    }
}

// A returning player's clinic at work: patients lie on the couches with their complaints while
// the therapist walks the room from the gate to the couches and from wall to wall. Wherever it
// stands, nothing it works with, no patient on a couch and no balloon is under the HUD.
TEST_P(ClinicFraming, WhereverThePlayerWalksTheCouchesPatientsAndBalloonsStayClearOfTheHud) {
    Open(true);
    s.Seconds(14);  // patients walk in and lie down
    int lying = 0;
    for (const GameObject* o : s.world().Roots())
        if (const auto* p = o->Get<PatientDisplay>(); p && o->ActiveInHierarchy() && p->isLaying)
            ++lying;
    ASSERT_GE(lying, 1);
    GameObject* player = s.world().FindByPath("Player");
    ASSERT_NE(player, nullptr);
    for (const float z : {-7.0f, -5.0f, -3.0f, -1.0f, 1.0f, 3.0f, 5.0f})
        for (const float x : {-5.5f, 0.0f, 3.0f}) {
            player->SetPosition({x, 0.0f, z});
            s.Seconds(2.5);
            ExpectClearOfTheHud(" with the player at (" + std::to_string(x) + ", " +
                                std::to_string(z) + ") at " + GetParam().name);
        }
}

// A new player walks to the entrance, where the floor ends just past the feet: the camera would
// rather show a strip of outside than put the therapist under the step banner.
TEST_P(ClinicFraming, AtTheEntranceThePlayerStaysClearOfTheStepBanner) {
    Open(false);
    const glm::ivec2 size = GetParam().size;
    GameObject* player = s.world().FindByPath("Player");
    ASSERT_NE(player, nullptr);
    for (const float z : {-8.2f, -8.9f})
        for (const float x : {-1.2f, 0.0f, 1.2f}) {
            player->SetPosition({x, 0.0f, z});
            s.Seconds(2.5);
            const std::string where = " with the player at (" + std::to_string(x) + ", " +
                                      std::to_string(z) + ") at " + GetParam().name;
            ASSERT_FALSE(Hud(size).empty());
            ExpectClearOfTheHud(where);
            // The outside that shows is a strip along the bottom, not a view of the void.
            const IdBuffer ids = renderer_->RenderIds(s.world(), size);
            std::size_t empty = 0;
            for (const ObjectId id : ids.pixels)
                if (!id) ++empty;
            EXPECT_LE(empty * 10, ids.pixels.size())
                << empty << " of " << ids.pixels.size() << " pixels show the void" << where;
        }
}

// Serving at the desk, the view turns to the desk and its line: the desk sits in the middle of
// the screen, clear of the HUD, and the first three places of the line with a patient standing
// on each are on screen between the bands, wherever behind the counter the therapist stands.
TEST_P(ClinicFraming, AtTheDeskTheDeskAndItsLineSitBetweenTheBands) {
    Open(true);
    const glm::ivec2 size = GetParam().size;
    GameObject* player = s.world().FindByPath("Player");
    GameObject* desk = s.world().FindByPath("Room0/Desk0");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(desk, nullptr);
    for (const float x : {4.4f, 5.0f, 5.6f}) {
        player->SetPosition({x, 0.0f, -1.8f});
        s.Seconds(3);
        const std::string where = " serving from x " + std::to_string(x) + " at " + GetParam().name;
        const CameraView view = CameraView::FromWorld(s.world(), glm::vec2(size));
        const std::vector<UiRect> hud = Hud(size);
        const IdBuffer ids = renderer_->RenderIds(s.world(), size);
        const Seen seen = Look(ids, *desk, hud);
        EXPECT_GT(seen.drawn, 30u) << where;
        EXPECT_LE(seen.covered, 4u) << where;
        const float height = view.WorldToScreen(desk->Position()).y / static_cast<float>(size.y);
        EXPECT_GT(height, 0.3f) << "the desk sits low" << where;
        EXPECT_LT(height, 0.7f) << "the desk sits high" << where;
        for (const char* slot : {"Line0", "Line1", "Line2"}) {
            const GameObject* place = s.world().FindByPath(std::string("Room0/Desk0/Line/") + slot);
            ASSERT_NE(place, nullptr) << slot;
            for (const float up : {0.0f, 1.8f}) {
                const glm::vec3 p = view.WorldToScreen(place->Position() + glm::vec3(0, up, 0));
                const bool onScreen = p.x > 0 && p.x < static_cast<float>(size.x) && p.y > 0 &&
                                      p.y < static_cast<float>(size.y) && p.z < 1;
                EXPECT_TRUE(onScreen) << slot << " at " << up << " m" << where;
                EXPECT_FALSE(UnderHud(glm::vec2(p), hud)) << slot << " at " << up << " m" << where;
            }
        }
    }
}

// Buying the tutorial's third pad opens the upgrade station's pad, and the view flies over to it
// while the new player walks on across the room, away from it: the player never leaves the screen
// and stays clear of the HUD, the view giving way at its edge.
TEST_P(ClinicFraming, DuringTheFlyOverToANewPadThePlayerWalkingAwayStaysInView) {
    Open(false);
    const glm::ivec2 size = GetParam().size;
    GameObject* player = s.world().FindByPath("Player");
    GameObject* guide = s.world().FindByPath("Tutorial/Guide");
    ASSERT_TRUE(player && guide && LevelManager::instance);
    const TutorialDisplay* tutorial = guide->Get<TutorialDisplay>();
    ASSERT_NE(tutorial, nullptr);
    const FollowCamera* rig = s.world().MainCamera()->Parent()->Get<FollowCamera>();
    ASSERT_NE(rig, nullptr);
    player->SetPosition(tutorial->tutorialTargets.at(0)->Position());  // the starting money
    s.Seconds(1);
    bool flown = false;
    for (const char* path : {"Room0/CouchAZone", "Room0/Shelf2Zone", "Room0/CouchCZone"}) {
        GameObject* zone = s.world().FindByPath(path);
        ASSERT_NE(zone, nullptr) << path;
        player->SetPosition(zone->Position());
        s.Seconds(1);
        LevelManager::instance->money = 1000;
        for (int k = 0; k < 200 && !zone->Get<PurchasableItem>()->isPurchased; ++k) {
            s.Frames(1);
            flown = flown || rig->target.Get() != player;
        }
        ASSERT_TRUE(zone->Get<PurchasableItem>()->isPurchased) << path;
        LevelManager::instance->money = 0;
        if (std::string(path) != "Room0/CouchCZone") s.Seconds(3);
    }
    for (int k = 0; k < 10 && !flown; ++k) {
        s.Frames(1);
        flown = rig->target.Get() != player;
    }
    ASSERT_TRUE(flown) << "no fly-over to the station's pad";
    // Away east across the room at a walking pace while the view is over the pad, and back.
    const glm::vec3 from = player->Position(), to(5.5f, 0.0f, 4.5f);
    const glm::vec3 step = glm::normalize(to - from) * (4.0f / 60.0f);
    int frame = 0;
    for (glm::vec3 at = from; rig->target.Get() != player || frame < 200; ++frame) {
        ASSERT_LT(frame, 600) << "the fly-over never ended";
        if (glm::distance(at, to) > glm::length(step)) at += step;
        player->SetPosition(at);
        s.Frames(1);
        if (frame % 6) continue;
        const IdBuffer ids = renderer_->RenderIds(s.world(), size);
        const std::vector<UiRect> hud = Hud(size);
        const Seen seen = Look(ids, *player, hud);
        const std::string where = "frame " + std::to_string(frame) + " of the fly-over, at (" +
                                  std::to_string(at.x) + ", " + std::to_string(at.z) + ") at " +
                                  GetParam().name;
        EXPECT_GT(seen.drawn, 60u) << "the player is out of view, " << where;
        EXPECT_LE(seen.covered, 4u) << seen.covered << " of the player's " << seen.drawn
                                    << " pixels are under the HUD, " << where;
    }
}

INSTANTIATE_TEST_SUITE_P(Phones, ClinicFraming,
                         ::testing::Values(Screen{"9x16", {270, 480}}, Screen{"9x19.5", {240, 520}},
                                           Screen{"3x4", {360, 480}}),
                         [](const auto& param) {
                             std::string n = param.param.name;
                             for (char& c : n)
                                 if (c == '.') c = '_';
                             return n;
                         });

}  // namespace
}  // namespace cs::test
