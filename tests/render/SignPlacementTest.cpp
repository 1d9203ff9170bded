// Signs in the clinic's world (a buy pad's price tag, the book cart's sign, the shelves' names)
// stay by their things without hiding the people a player watches: the therapist paying in on a
// pad, whoever stands by the cart. A dialog opened over the view leaves them where they are.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "GlFixture.hpp"
#include "buildout/BookShelfDisplay.hpp"
#include "buildout/PurchasableItem.hpp"
#include "clinic/LevelManager.hpp"
#include "clinic/SaveKeys.hpp"
#include "data/ContentLibrary.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/input/Input.hpp"
#include "platform/scene/CameraView.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/ui/UiElements.hpp"
#include "render/Screenshot.hpp"
#include "tutorial/TutorialDisplay.hpp"

namespace cs::test {
namespace {

const std::filesystem::path kContent = COUCHSIDE_SOURCE_DIR "/content";
constexpr glm::ivec2 kPhone{540, 960};

struct Drawn {
    std::size_t pixels = 0, covered = 0;  // covered: under the box counted against
    glm::vec2 min{1e9f}, max{-1e9f};
};

/// How `ids` of one object tree show in the id buffer, and how many of those pixels lie in
/// the box lo..hi.
Drawn Count(const IdBuffer& buffer, const std::set<std::uint32_t>& ids, glm::vec2 lo,
            glm::vec2 hi) {
    Drawn d;
    for (int y = 0; y < buffer.size.y; ++y)
        for (int x = 0; x < buffer.size.x; ++x) {
            const ObjectId id = buffer.At(x, y);
            if (!id || !ids.count(id.index)) continue;
            const glm::vec2 p = glm::vec2(x, y) + 0.5f;
            ++d.pixels;
            d.min = glm::min(d.min, p);
            d.max = glm::max(d.max, p);
            if (p.x >= lo.x && p.x < hi.x && p.y >= lo.y && p.y < hi.y) ++d.covered;
        }
    return d;
}

/// Pixels between two boxes (0 when they touch or overlap).
float Gap(glm::vec2 aMin, glm::vec2 aMax, glm::vec2 bMin, glm::vec2 bMax) {
    return glm::length(glm::max(glm::max(aMin - bMax, bMin - aMax), glm::vec2(0.0f)));
}

std::string BoxText(glm::vec2 lo, glm::vec2 hi) {
    return "(" + std::to_string(static_cast<int>(lo.x)) + "," +
           std::to_string(static_cast<int>(lo.y)) + ")-(" + std::to_string(static_cast<int>(hi.x)) +
           "," + std::to_string(static_cast<int>(hi.y)) + ")";
}

class WorldSigns : public GlFixture {
protected:
    void TearDown() override {
        GlFixture::TearDown();
        library_.reset();
    }

    /// The authored clinic at 540 × 960: a new player's, or (`returning`) one past the
    /// tutorial, whose patients come at once.
    void Open(bool returning) {
        AnimatorController::SetContentRoot(kContent);
        if (returning) s.runtime().Prefs().SetInt(keys::TutorialCompleted, 1);
        library_.emplace(s.world(), kContent);
        const LoadResult r = library_->LoadScene(kContent / "clinic/clinic.scene.json");
        ASSERT_TRUE(r) << r.error;
        s.input().SetScreenSize(glm::vec2(kPhone));
        s.Start();
        s.Frames(1);
    }

    /// Draws the frame; with SIGN_SHOTS set, saves it there as `name`.png to look at.
    void Draw(std::string name) {
        renderer_->Render(s.world(), kPhone, SceneBuilder::kFrame);
        if (const char* dir = std::getenv("SIGN_SHOTS")) {
            for (char& ch : name)
                if (ch == '/' || ch == ' ' || ch == ',') ch = '_';
            SavePng(std::string(dir) + "/" + name + ".png", kPhone, renderer_->ReadPixels());
        }
    }

    /// The world text (drawn last frame) whose label reads `text`, or the one on `object`.
    const UiRenderer::WorldText* Text(const std::string& text, const GameObject* object = nullptr) {
        for (const UiRenderer::WorldText& t : renderer_->WorldTexts()) {
            if (t.capPixels <= 0.0f) continue;
            const TextLabel* label = t.object->Get<TextLabel>();
            if (t.object == object || (label && label->text == text)) return &t;
        }
        return nullptr;
    }

    /// The therapist stands on the pad of `zone`, wallet empty so the pad stays unbought, at
    /// spots across it: each time the pad's price tag reads (capitals of 14 px or more), stays
    /// on screen and by its pad, and neither it nor the tutorial's arrow and marker hide more
    /// than an edge of the therapist.
    void ExpectTheTherapistShowsOnThePad(const char* zonePath) {
        GameObject* zone = s.world().FindByPath(zonePath);
        GameObject* player = s.world().FindByPath("Player");
        ASSERT_TRUE(zone && player && LevelManager::instance) << zonePath;
        GameObject* plate = s.world().FindByPath(std::string(zonePath) + "/Pad/Plate");
        GameObject* price = s.world().FindByPath(std::string(zonePath) + "/Pad/Tag/Price");
        ASSERT_TRUE(plate && price) << zonePath;
        ASSERT_TRUE(plate->ActiveInHierarchy()) << zonePath << " is not open to buy";
        // What the tutorial lays over the view, when it runs.
        std::vector<GameObject*> guides;
        for (const char* path : {"Tutorial/Guide/Arrow", "Tutorial/Guide/Marker"})
            if (GameObject* o = s.world().FindByPath(path)) guides.push_back(o);
        const std::set<std::uint32_t> therapist = IdTree(*player), pad = IdTree(*plate);
        for (const glm::vec3 step : {glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 0.5f),
                                     glm::vec3(0.0f, 0.0f, -0.5f), glm::vec3(0.5f, 0.0f, 0.0f)}) {
            LevelManager::instance->money = 0;
            player->SetPosition(zone->Position() + step);
            s.Seconds(2.5);  // the camera follows and settles
            const std::string where = std::string(zonePath) + ", the therapist " +
                                      std::to_string(step.x) + " east, " + std::to_string(step.z) +
                                      " north of its middle";
            ASSERT_FALSE(zone->Get<PurchasableItem>()->isPurchased) << where;
            Draw(where);
            const UiRenderer::WorldText* tag = Text("", price);
            ASSERT_NE(tag, nullptr) << where << ": no price tag drawn";
            const glm::vec2 lo = tag->boxMin, hi = tag->boxMax;
            EXPECT_GE(tag->capPixels, UiRenderer::kMinCapPixels) << where;
            EXPECT_TRUE(lo.x >= 0.0f && lo.y >= 0.0f && hi.x <= kPhone.x && hi.y <= kPhone.y)
                << where << ": the tag " << BoxText(lo, hi) << " leaves the screen";
            const IdBuffer ids = renderer_->RenderIds(s.world(), kPhone);
            const Drawn shown = Count(ids, therapist, lo, hi), plateShown = Count(ids, pad, lo, hi);
            // By its pad: no further from the plate than its own height.
            EXPECT_LE(Gap(lo, hi, plateShown.min, plateShown.max), hi.y - lo.y)
                << where << ": the tag " << BoxText(lo, hi) << " is away from its pad "
                << BoxText(plateShown.min, plateShown.max);
            // The therapist as drawn without the tutorial's guides, against what shows of it.
            std::vector<GameObject*> hidden;
            for (GameObject* g : guides)
                if (g->ActiveSelf()) g->SetActive(false), hidden.push_back(g);
            const Drawn whole = Count(renderer_->RenderIds(s.world(), kPhone), therapist, lo, hi);
            for (GameObject* g : hidden) g->SetActive(true);
            ASSERT_GT(whole.pixels, 100u) << where << ": the therapist is not in view";
            const std::size_t underGuides = whole.pixels - shown.pixels;
            EXPECT_LE(shown.covered + underGuides, 4u)
                << where << ": of the therapist's " << whole.pixels << " pixels, " << shown.covered
                << " are under the tag " << BoxText(lo, hi) << " and " << underGuides
                << " under the tutorial's arrow and marker";
        }
    }

    std::optional<ContentLibrary> library_;
};

// The tutorial's three pads, each while it is the step the arrow points at.
TEST_F(WorldSigns, OnTheTutorialsPadsTheTherapistPayingInShowsBesideTheTagAndTheMarker) {
    Open(false);
    GameObject* guide = s.world().FindByPath("Tutorial/Guide");
    ASSERT_NE(guide, nullptr);
    TutorialDisplay* tutorial = guide->Get<TutorialDisplay>();
    ASSERT_NE(tutorial, nullptr);
    // The first step is walked: into the starting money.
    s.world().FindByPath("Player")->SetPosition(tutorial->tutorialTargets.at(0)->Position());
    s.Seconds(1);
    const char* pads[] = {"Room0/CouchAZone", "Room0/Shelf2Zone", "Room0/CouchCZone"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(tutorial->indexOfNext, i + 1);
        ASSERT_EQ(tutorial->tutorialTargets.at(static_cast<std::size_t>(i + 1)).Get(),
                  s.world().FindByPath(pads[i]));
        ExpectTheTherapistShowsOnThePad(pads[i]);
        // Paid in: the arrow moves on to the next pad.
        const PurchasableItem* zone = s.world().FindByPath(pads[i])->Get<PurchasableItem>();
        LevelManager::instance->money = 1000;
        for (int k = 0; k < 100 && !zone->isPurchased; ++k) s.Seconds(0.1);
        ASSERT_TRUE(zone->isPurchased) << pads[i];
        LevelManager::instance->money = 0;
        s.Seconds(3);  // the fly-over to what was bought and back
    }
}

TEST_F(WorldSigns, OnTheSecondRoomsPadTheTherapistPayingInShowsBesideTheTag) {
    s.runtime().Prefs().SetInt(keys::UnlockedCount, 4);  // the room is for sale
    Open(true);
    ExpectTheTherapistShowsOnThePad("Room0/Room2");
}

// Whoever stands by the book cart (the therapist bringing books back, a patient walking past)
// keeps their head and body clear of the cart's sign, which stays by the cart.
TEST_F(WorldSigns, TheBookCartsSignKeepsOffThoseStandingByIt) {
    Open(true);
    GameObject* cart = s.world().FindByPath("Room0/BookReturn");
    GameObject* player = s.world().FindByPath("Player");
    ASSERT_TRUE(cart && player && LevelManager::instance);
    const Template& patientTemplate = LevelManager::instance->patientTemplate;
    ASSERT_TRUE(patientTemplate.root);
    const std::set<std::uint32_t> cartTree = IdTree(*cart);
    const glm::vec3 at = cart->Position();
    const struct {
        const char* who;
        glm::vec3 therapist;  // where the therapist stands
        glm::vec3 patient;    // and a patient, or nowhere (y < 0)
    } cases[] = {
        {"the therapist behind the cart", at + glm::vec3(0.2f, 0, 0.8f), {0, -1, 0}},
        {"the therapist beside the cart", at + glm::vec3(0.9f, 0, 0.1f), {0, -1, 0}},
        {"a patient behind the cart", at + glm::vec3(2.5f, 0, -1.5f),
         at + glm::vec3(0.6f, 0, 0.9f)},
        {"a patient beside the cart", at + glm::vec3(2.5f, 0, -1.5f),
         at + glm::vec3(1.1f, 0, 0.3f)},
    };
    for (const auto& c : cases) {
        player->SetPosition(c.therapist);
        s.Seconds(2.5);  // the camera follows and settles
        std::vector<GameObject*> people{player};
        if (c.patient.y >= 0.0f) {
            GameObject& patient =
                s.world().Instantiate(*patientTemplate.root, c.patient, glm::quat(1, 0, 0, 0));
            people.push_back(&patient);
            s.Frames(1);
            patient.SetPosition(c.patient);
        }
        Draw(c.who);
        const UiRenderer::WorldText* sign = Text("Put books back");
        ASSERT_NE(sign, nullptr) << c.who << ": the cart's sign is not drawn";
        const glm::vec2 lo = sign->boxMin, hi = sign->boxMax;
        EXPECT_GE(sign->capPixels, UiRenderer::kMinCapPixels) << c.who;
        const IdBuffer ids = renderer_->RenderIds(s.world(), kPhone);
        const Drawn cartShown = Count(ids, cartTree, lo, hi);
        ASSERT_GT(cartShown.pixels, 100u) << c.who << ": the cart is not in view";
        // Still the cart's: within twice its own height of the cart as drawn.
        EXPECT_LE(Gap(lo, hi, cartShown.min, cartShown.max), 2.0f * (hi.y - lo.y))
            << c.who << ": the sign " << BoxText(lo, hi) << " is away from its cart "
            << BoxText(cartShown.min, cartShown.max);
        for (const GameObject* person : people) {
            const Drawn d = Count(ids, IdTree(*person), lo, hi);
            EXPECT_GT(d.pixels, 100u) << c.who << ": " << person->Path() << " is not in view";
            EXPECT_LE(d.covered, 4u)
                << c.who << ": " << d.covered << " of " << person->Path() << "'s " << d.pixels
                << " pixels are under the sign " << BoxText(lo, hi);
        }
        if (people.size() > 1) s.world().Destroy(*people.back());
        s.Frames(1);
    }
}

// Someone stepping under the cart's sign moves it off them over a few frames, and it glides back
// once they have gone, rather than hopping as people pass.
TEST_F(WorldSigns, TheCartsSignGlidesOffSomeoneSteppingUnderItAndBack) {
    Open(true);
    GameObject* cart = s.world().FindByPath("Room0/BookReturn");
    GameObject* player = s.world().FindByPath("Player");
    ASSERT_TRUE(cart && player && LevelManager::instance);
    const glm::vec3 at = cart->Position();
    player->SetPosition(at + glm::vec3(2.5f, 0, -1.5f));
    s.Seconds(2.5);  // the camera follows and settles
    const glm::vec3 away = at + glm::vec3(3.0f, 0, 3.0f), beside = at + glm::vec3(1.1f, 0, 0.3f);
    GameObject& patient = s.world().Instantiate(*LevelManager::instance->patientTemplate.root, away,
                                                glm::quat(1, 0, 0, 0));
    // The sign's height on screen, frame by frame, the patient held at `spot`.
    const auto heights = [&](glm::vec3 spot, int frames) {
        std::vector<float> ys;
        for (int i = 0; i < frames; ++i) {
            s.Frames(1);
            patient.SetPosition(spot);
            renderer_->Render(s.world(), kPhone, SceneBuilder::kFrame);
            const UiRenderer::WorldText* sign = Text("Put books back");
            if (!sign) break;
            ys.push_back(sign->boxMin.y);
        }
        return ys;
    };
    const std::vector<float> rest = heights(away, 10);
    ASSERT_EQ(rest.size(), 10u) << "the cart's sign is not drawn";
    const auto expectGlide = [&](const char* what, float from, const std::vector<float>& ys) {
        ASSERT_EQ(ys.size(), 30u) << what << ": the cart's sign is not drawn";
        const float move = ys.back() - from;
        ASSERT_GT(std::abs(move), 10.0f) << what << ": the sign did not move";
        // Part of the way in the first frame, never a jump, there within half a second.
        EXPECT_LT(std::abs(ys.front() - from), 0.4f * std::abs(move)) << what;
        for (std::size_t i = 1; i < ys.size(); ++i)
            EXPECT_LE(std::abs(ys[i] - ys[i - 1]), 0.4f * std::abs(move))
                << what << ", frame " << i << ": from " << ys[i - 1] << " to " << ys[i];
        EXPECT_NEAR(ys[ys.size() - 2], ys.back(), 1.0f) << what << ": still moving";
    };
    const std::vector<float> off = heights(beside, 30);
    expectGlide("off the patient", rest.back(), off);
    const std::vector<float> back = heights(away, 30);
    expectGlide("back", off.back(), back);
    EXPECT_NEAR(back.back(), rest.back(), 1.0f) << "the sign is not back in its place";
}

// A dialog over the view is modal: the signs under and around it stay where they were, by their
// shelves and cart, rather than being pushed round its buttons across the screen.
TEST_F(WorldSigns, UnderADialogTheSignsKeepTheirPlaces) {
    Open(true);
    GameObject* player = s.world().FindByPath("Player");
    ASSERT_NE(player, nullptr);
    player->SetPosition({-4.5f, 0.0f, -4.5f});  // by the shelves, the cart and the station
    s.Seconds(3);
    for (const char* dialog : {"Canvas/StationPanel", "SettingsCanvas/SettingsPanel"}) {
        GameObject* panel = s.world().FindByPath(dialog);
        ASSERT_NE(panel, nullptr) << dialog;
        renderer_->Render(s.world(), kPhone, SceneBuilder::kFrame);
        std::vector<UiRenderer::WorldText> before;
        for (const UiRenderer::WorldText& t : renderer_->WorldTexts())
            if (t.capPixels > 0.0f && !t.speaker) before.push_back(t);
        ASSERT_GE(before.size(), 3u) << "the shelves', cart's and station's signs";
        panel->SetActive(true);
        Draw(dialog);
        for (const UiRenderer::WorldText& was : before) {
            const UiRenderer::WorldText* now = Text("", was.object);
            if (!now) continue;  // hidden under the dialog is as good
            EXPECT_LE(glm::distance(now->boxMin, was.boxMin), 1.0f)
                << dialog << ": " << was.object->Path() << " moved from "
                << BoxText(was.boxMin, was.boxMax) << " to " << BoxText(now->boxMin, now->boxMax);
        }
        panel->SetActive(false);
    }
}

// A new player's clinic once the tutorial has sold the second shelf, on phones of three shapes:
// the two shelves stand in a column by the west wall, the second's sign between them.
struct Shape {
    const char* name;
    glm::ivec2 size;
};

class ShelfSigns : public GlFixture, public ::testing::WithParamInterface<Shape> {
protected:
    void TearDown() override {
        GlFixture::TearDown();
        library_.reset();
    }

    static bool IsThing(const GameObject& o) {
        for (const auto& c : o.Components()) {
            const std::string_view type = c->Type().name;
            if (type == "BookShelfDisplay" || type == "CouchDisplay" || type == "ShopDisplay" ||
                type == "MoneyDisplay" || type == "BookReturnDisplay")
                return true;
        }
        return false;
    }
    /// The shelves, couches, desks, money pickups and the book cart in play.
    std::vector<const GameObject*> Things() {
        std::vector<const GameObject*> out;
        std::vector<const GameObject*> stack(s.world().Roots().begin(), s.world().Roots().end());
        while (!stack.empty()) {
            const GameObject* o = stack.back();
            stack.pop_back();
            if (!o->ActiveInHierarchy() || o->IsTemplate()) continue;
            if (IsThing(*o)) {
                out.push_back(o);
                continue;
            }
            for (const GameObject* c : o->Children()) stack.push_back(c);
        }
        return out;
    }
    /// The thing a sign names: its nearest ancestor that is one.
    static const GameObject* OwnerOf(const GameObject* o) {
        for (; o; o = o->Parent())
            if (IsThing(*o)) return o;
        return nullptr;
    }
    /// A world canvas's rect as the camera shows it, in screen pixels.
    static std::pair<glm::vec2, glm::vec2> OnScreen(const CameraView& view, const GameObject& o) {
        const RectTransform* rect = o.Get<RectTransform>();
        const glm::vec2 half = rect ? 0.5f * rect->sizeDelta : glm::vec2(0.0f);
        glm::vec2 lo(1e9f), hi(-1e9f);
        for (int i = 0; i < 4; ++i) {
            const glm::vec3 corner(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, 0.0f);
            const glm::vec2 p(view.WorldToScreen(o.TransformPoint(corner)));
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        return {lo, hi};
    }

    std::optional<ContentLibrary> library_;
};

// Wherever the therapist goes about the shelves (taking books at either, between them, by the
// cart, the couches and the room's middle), no sign or tag lies over another shelf, a couch, the
// desk, a money pickup or the cart, nor over the book a shelf shows.
TEST_P(ShelfSigns, WithTwoShelvesInAColumnNoSignCoversAnotherThingOrAShelfsBook) {
    const glm::ivec2 size = GetParam().size;
    AnimatorController::SetContentRoot(kContent);
    library_.emplace(s.world(), kContent);
    const LoadResult r = library_->LoadScene(kContent / "clinic/clinic.scene.json");
    ASSERT_TRUE(r) << r.error;
    s.input().SetScreenSize(glm::vec2(size));
    s.Start();
    s.Frames(1);
    GameObject* player = s.world().FindByPath("Player");
    GameObject* guide = s.world().FindByPath("Tutorial/Guide");
    ASSERT_TRUE(player && guide && LevelManager::instance);
    TutorialDisplay* tutorial = guide->Get<TutorialDisplay>();
    ASSERT_NE(tutorial, nullptr);
    // Into the starting money, then the tutorial's first two pads: couch A and the second shelf.
    player->SetPosition(tutorial->tutorialTargets.at(0)->Position());
    s.Seconds(1);
    for (const char* path : {"Room0/CouchAZone", "Room0/Shelf2Zone"}) {
        GameObject* zone = s.world().FindByPath(path);
        ASSERT_NE(zone, nullptr) << path;
        player->SetPosition(zone->Position());
        LevelManager::instance->money = 1000;
        for (int k = 0; k < 100 && !zone->Get<PurchasableItem>()->isPurchased; ++k) s.Seconds(0.1);
        ASSERT_TRUE(zone->Get<PurchasableItem>()->isPurchased) << path;
        LevelManager::instance->money = 0;
        s.Seconds(3);  // the fly-over to what was bought and back
    }
    const GameObject* shelf1 = s.world().FindByPath("Room0/BookShelf1");
    const GameObject* shelf2 = s.world().FindByPath("Room0/BookShelf2");
    ASSERT_TRUE(shelf1 && shelf2 && shelf2->ActiveInHierarchy());
    const glm::vec3 spots[] = {shelf1->Position(),   shelf2->Position(),  {-5.0f, 0.0f, 1.0f},
                               {-5.5f, 0.0f, -3.0f}, {-4.0f, 0.0f, 4.2f}, {0.0f, 0.0f, 0.0f}};
    for (const glm::vec3 spot : spots) {
        player->SetPosition(spot);
        s.Seconds(2.5);  // the camera follows and settles
        const std::string where = " with the therapist at (" + std::to_string(spot.x) + ", " +
                                  std::to_string(spot.z) + ") at " + GetParam().name;
        renderer_->Render(s.world(), size, SceneBuilder::kFrame);
        if (const char* dir = std::getenv("SIGN_SHOTS")) {
            std::string name = std::string("shelves_") + GetParam().name + "_" +
                               std::to_string(static_cast<int>(spot.x * 10)) + "_" +
                               std::to_string(static_cast<int>(spot.z * 10));
            SavePng(std::string(dir) + "/" + name + ".png", size, renderer_->ReadPixels());
        }
        std::vector<UiRenderer::WorldText> signs;
        // The signs on things: not the stack's "MAX", which goes where its carrier goes.
        for (const UiRenderer::WorldText& t : renderer_->WorldTexts())
            if (t.capPixels > 0.0f && !t.speaker && !t.object->IsDescendantOf(*player))
                signs.push_back(t);
        ASSERT_GE(signs.size(), 2u) << "the shelves' signs" << where;
        const IdBuffer ids = renderer_->RenderIds(s.world(), size);
        const CameraView view = CameraView::FromWorld(s.world(), glm::vec2(size));
        const std::vector<const GameObject*> things = Things();
        std::vector<std::pair<const GameObject*, std::set<std::uint32_t>>> trees;
        for (const GameObject* thing : things) trees.emplace_back(thing, IdTree(*thing));
        for (const UiRenderer::WorldText& sign : signs) {
            const GameObject* own = OwnerOf(sign.object);
            const std::string what = sign.object->Path() + " " + BoxText(sign.boxMin, sign.boxMax);
            for (const auto& [thing, tree] : trees) {
                if (thing == own) continue;
                const Drawn d = Count(ids, tree, sign.boxMin, sign.boxMax);
                EXPECT_LE(d.covered, 4u) << what << " covers " << d.covered << " of the "
                                         << d.pixels << " pixels of " << thing->Path() << where;
            }
            // Every shelf's book shows whole, its own sign's shelf too.
            for (const GameObject* thing : things) {
                const GameObject* book = thing->Get<BookShelfDisplay>()
                                             ? s.world().FindByPath(thing->Path() + "/Case/Picture")
                                             : nullptr;
                if (!book) continue;
                const auto [lo, hi] = OnScreen(view, *book);
                const glm::vec2 a = glm::max(glm::max(lo, sign.boxMin), glm::vec2(0.0f));
                const glm::vec2 b = glm::min(glm::min(hi, sign.boxMax), glm::vec2(size));
                const float over = a.x < b.x && a.y < b.y ? (b.x - a.x) * (b.y - a.y) : 0.0f;
                EXPECT_LE(over, 4.0f) << what << " covers " << over << " pixels of the book of "
                                      << thing->Path() << " " << BoxText(lo, hi) << where;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Phones, ShelfSigns,
                         ::testing::Values(Shape{"9x16", {270, 480}}, Shape{"9x19_5", {240, 520}},
                                           Shape{"3x4", {360, 480}}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace cs::test
