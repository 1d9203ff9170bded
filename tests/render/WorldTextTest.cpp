// Text in the clinic's world (patients' balloons, the therapist's balloon, shelf signs) reads on
// a phone: capitals at least 14 px high on a 540 × 960 screen, every glyph and emoji inside the
// balloon or sign it is written on, whether the camera shows the whole room or follows closely.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "GlFixture.hpp"
#include "buildout/PurchasableItem.hpp"
#include "clinic/LevelManager.hpp"
#include "clinic/SaveKeys.hpp"
#include "data/ContentLibrary.hpp"
#include "data/SicknessObject.hpp"
#include "patients/PatientDisplay.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/input/Input.hpp"
#include "platform/scene/CameraView.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/ui/UiElements.hpp"
#include "therapists/PlayerDisplay.hpp"

namespace cs::test {
namespace {

namespace fs = std::filesystem;

const fs::path kContent = COUCHSIDE_SOURCE_DIR "/content";
constexpr glm::ivec2 kPhone{540, 960};

std::set<std::uint32_t> TreeOf(const GameObject* root) {
    return IdTree(*root);
}

/// The longest line of the given list over every sickness.
std::string Longest(const char* list) {
    std::string longest;
    for (const auto& f : fs::directory_iterator(kContent / "sicknesses")) {
        std::ifstream in(f.path());
        const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
        if (j.is_discarded() || !j.contains(list)) continue;
        for (const auto& line : j[list])
            if (line.get<std::string>().size() > longest.size()) longest = line.get<std::string>();
    }
    return longest;
}

class WorldText : public GlFixture {
protected:
    void SetUp() override {
        GlFixture::SetUp();
        if (IsSkipped()) return;
        AnimatorController::SetContentRoot(kContent);
        s.runtime().Prefs().SetInt(keys::TutorialCompleted, 1);  // patients come at once
        library_.emplace(s.world(), kContent);
        const LoadResult r = library_->LoadScene(kContent / "clinic/clinic.scene.json");
        ASSERT_TRUE(r) << r.error;
        s.input().SetScreenSize(glm::vec2(kPhone));
        s.Start();
        s.Seconds(14);  // patients walk in and lie down with their complaints
    }
    void TearDown() override {
        GlFixture::TearDown();
        library_.reset();
    }

    /// Every world text at its longest: the patients' complaints and the therapist's answer.
    void WriteLongestLines() {
        const std::string complaint = Longest("sicknessDialogs");
        const std::string answer = Longest("treatmentDialogs");
        ASSERT_FALSE(complaint.empty());
        std::vector<GameObject*> stack(s.world().Roots().begin(), s.world().Roots().end());
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            if (o->Name() == "Balloon" && o->Get<Canvas>()) {
                const bool player = o->Parent() && o->Parent()->Name() == "Player";
                if (player) o->SetActive(true);
                if (o->ActiveInHierarchy())
                    if (TextLabel* t = o->GetInChildren<TextLabel>())
                        t->text = player ? answer : complaint;
            }
            for (GameObject* c : o->Children()) stack.push_back(c);
        }
    }

    void ExpectReadable(const char* view) {
        renderer_->Render(s.world(), kPhone, SceneBuilder::kFrame);
        std::size_t texts = 0;
        for (const auto& t : renderer_->WorldTexts()) {
            // Only what is on screen is read.
            if (t.boxMax.x < 0 || t.boxMax.y < 0 || t.boxMin.x > kPhone.x || t.boxMin.y > kPhone.y)
                continue;
            const std::string what = t.object->Path() + " (" + view + ")";
            if (t.capPixels > 0.0f) {
                ++texts;
                EXPECT_GE(t.capPixels, 14.0f) << what;
            }
            const float pad = 1.0f;
            EXPECT_GE(t.min.x, t.boxMin.x + pad) << what;
            EXPECT_GE(t.min.y, t.boxMin.y + pad) << what;
            EXPECT_LE(t.max.x, t.boxMax.x - pad) << what;
            EXPECT_LE(t.max.y, t.boxMax.y - pad) << what;
            // On the screen as a whole, too.
            EXPECT_GE(t.boxMin.x, 0.0f) << what;
            EXPECT_LE(t.boxMax.x, static_cast<float>(kPhone.x)) << what;
            EXPECT_LE(t.boxMax.y, static_cast<float>(kPhone.y)) << what;
        }
        // At least the two shelf signs, the therapist's balloon and a patient's.
        EXPECT_GE(texts, 4u) << view;
        // No balloon or sign lies over another one.
        std::vector<std::pair<glm::vec2, glm::vec2>> boxes;
        for (const auto& t : renderer_->WorldTexts())
            if (t.capPixels > 0.0f) boxes.emplace_back(t.boxMin, t.boxMax);
        for (std::size_t i = 0; i < boxes.size(); ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                const auto& [a0, a1] = boxes[i];
                const auto& [b0, b1] = boxes[j];
                if (a0 == b0 && a1 == b1) continue;  // two texts on one canvas
                const bool apart =
                    a1.x <= b0.x + 1 || b1.x <= a0.x + 1 || a1.y <= b0.y + 1 || b1.y <= a0.y + 1;
                EXPECT_TRUE(apart)
                    << view << ": canvases " << i << " and " << j << " overlap: " << a0.x << ","
                    << a0.y << "-" << a1.x << "," << a1.y << " / " << b0.x << "," << b0.y << "-"
                    << b1.x << "," << b1.y;
            }
    }

    std::optional<ContentLibrary> library_;
};

TEST_F(WorldText, BalloonsAndSignsReadOnAPhoneInTheOpeningViewAndWhileFollowing) {
    int patients = 0;
    for (const GameObject* o : s.world().Roots())
        if (o->ActiveInHierarchy() && !o->IsTemplate() && o->CompareTag("Patient")) ++patients;
    ASSERT_GE(patients, 1);
    WriteLongestLines();
    ExpectReadable("opening view");
    // The therapist walks off: the camera closes in and follows.
    GameObject* player = s.world().FindByPath("Player");
    player->SetPosition({-2.0f, 0.0f, 1.0f});
    s.Seconds(3);
    WriteLongestLines();
    ExpectReadable("following");
}

// The desk's sign stands beside the counter, clear of the line: however far the camera is and
// however large the sign grows to stay readable, the counter, the therapist serving behind it
// and a patient paying at it show.
TEST_F(WorldText, TheCashDeskSignReadsBesideTheDeskWithoutCoveringItOrThePayingPatient) {
    GameObject* desk = s.world().FindByPath("Room0/Desk0");
    GameObject* label = s.world().FindByPath("Room0/Desk0/Sign/Name");
    GameObject* pay = s.world().FindByPath("Room0/Desk0/Line/Line0");
    GameObject* player = s.world().FindByPath("Player");
    ASSERT_TRUE(desk && label && pay && player);
    const std::set<std::uint32_t> deskTree = TreeOf(desk), playerTree = TreeOf(player);
    const auto expectClear = [&](const std::string& view) {
        renderer_->Render(s.world(), kPhone, SceneBuilder::kFrame);
        const UiRenderer::WorldText* sign = nullptr;
        for (const auto& t : renderer_->WorldTexts())
            if (t.object == label) sign = &t;
        ASSERT_NE(sign, nullptr) << view;
        EXPECT_GE(sign->capPixels, 14.0f) << view;
        // On screen with its desk, wherever the desk stands in the view.
        EXPECT_TRUE(sign->boxMin.x >= 0.0f && sign->boxMin.y >= 0.0f &&
                    sign->boxMax.x <= static_cast<float>(kPhone.x) &&
                    sign->boxMax.y <= static_cast<float>(kPhone.y))
            << view << ": the sign at (" << sign->boxMin.x << "," << sign->boxMin.y << ")-("
            << sign->boxMax.x << "," << sign->boxMax.y << ") is off the screen";
        const auto under = [&](glm::vec2 p) {
            return p.x >= sign->boxMin.x && p.x < sign->boxMax.x && p.y >= sign->boxMin.y &&
                   p.y < sign->boxMax.y;
        };
        // The counter's own pixels and the therapist's: a few of an edge at most.
        const IdBuffer ids = renderer_->RenderIds(s.world(), kPhone);
        std::size_t drawn = 0, covered = 0, therapist = 0, therapistCovered = 0;
        for (int y = 0; y < ids.size.y; ++y)
            for (int x = 0; x < ids.size.x; ++x) {
                const ObjectId id = ids.At(x, y);
                if (!id) continue;
                const bool hidden = under(glm::vec2(x, y) + 0.5f);
                if (deskTree.count(id.index)) ++drawn, covered += hidden;
                if (playerTree.count(id.index)) ++therapist, therapistCovered += hidden;
            }
        EXPECT_GT(drawn, 100u) << view;
        EXPECT_LE(covered, 4u) << view << ": " << covered << " of " << drawn
                               << " pixels of the desk under its sign";
        EXPECT_GT(therapist, 100u) << view;
        EXPECT_LE(therapistCovered, 4u) << view << ": " << therapistCovered << " of " << therapist
                                        << " pixels of the therapist under the desk's sign";
        // Someone paying: a body standing on the line's first place, feet to head.
        const CameraView camera = CameraView::FromWorld(s.world(), glm::vec2(kPhone));
        glm::vec2 lo(1e9f), hi(-1e9f);
        for (int i = 0; i < 8; ++i) {
            const glm::vec3 corner =
                pay->Position() +
                glm::vec3(i & 1 ? 0.3f : -0.3f, i & 2 ? 1.8f : 0.0f, i & 4 ? 0.3f : -0.3f);
            const glm::vec2 p(camera.WorldToScreen(corner));
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        const bool apart = hi.x <= sign->boxMin.x || sign->boxMax.x <= lo.x ||
                           hi.y <= sign->boxMin.y || sign->boxMax.y <= lo.y;
        EXPECT_TRUE(apart) << view << ": the sign (" << sign->boxMin.x << "," << sign->boxMin.y
                           << ")-(" << sign->boxMax.x << "," << sign->boxMax.y
                           << ") covers the paying patient (" << lo.x << "," << lo.y << ")-("
                           << hi.x << "," << hi.y << ")";
    };
    expectClear("opening view");
    // Serving from anywhere behind the counter, the camera following.
    for (const glm::vec3 at : {glm::vec3(5.0f, 0.0f, -1.6f), glm::vec3(5.6f, 0.0f, -2.1f),
                               glm::vec3(4.4f, 0.0f, -2.1f)}) {
        player->SetPosition(at);
        s.Seconds(3);
        expectClear("serving at (" + std::to_string(at.x) + ", " + std::to_string(at.z) + ")");
    }
    // Far off by the couches, the desk at the foot of the screen.
    player->SetPosition({3.5f, 0.0f, 4.0f});
    s.Seconds(3);
    expectClear("by the couches");
}

// The moment the desk pays out: the patient's thank-you stays beside the patient, readable and
// on screen, without hiding the counter, the patient paying or the therapist serving.
TEST_F(WorldText, TheThankYouAtTheDeskLeavesTheCounterThePayerAndTheTherapistInView) {
    PatientDisplay* payer = nullptr;
    for (GameObject* o : s.world().Roots())
        if (auto* p = o->Get<PatientDisplay>(); p && !o->IsTemplate() && p->isLaying) payer = p;
    ASSERT_NE(payer, nullptr);
    GameObject* player = s.world().FindByPath("Player");
    GameObject* desk = s.world().FindByPath("Room0/Desk0");
    ASSERT_TRUE(player && desk && payer->sicknessName);
    player->SetPosition({5.0f, 0.0f, -2.05f});  // behind the counter, serving
    payer->StartRoutine(payer->GetUp());
    for (int i = 0; i < 400 && !payer->isGaveMoney; ++i) s.Seconds(0.1);
    ASSERT_TRUE(payer->isGaveMoney) << "the healed patient never paid";
    s.Seconds(1.6);  // the thank-you is written out
    ASSERT_TRUE(payer->TextBallonObject->ActiveInHierarchy());

    renderer_->Render(s.world(), kPhone, SceneBuilder::kFrame);
    const UiRenderer::WorldText* thanks = nullptr;
    for (const auto& t : renderer_->WorldTexts())
        if (t.object == &payer->sicknessName->Object()) thanks = &t;
    ASSERT_NE(thanks, nullptr);
    EXPECT_GE(thanks->capPixels, 14.0f);
    EXPECT_GE(thanks->boxMin.x, 0.0f);
    EXPECT_GE(thanks->boxMin.y, 0.0f);
    EXPECT_LE(thanks->boxMax.x, static_cast<float>(kPhone.x));
    EXPECT_LE(thanks->boxMax.y, static_cast<float>(kPhone.y));

    // The tail reaches the patient who says it, so for the patient only the balloon's body
    // counts; nothing of the balloon, tail included, lies over the desk or the therapist.
    struct Shown {
        const char* what;
        std::set<std::uint32_t> ids;
        glm::vec2 keepMin, keepMax;  // what must not cover it
        std::size_t drawn = 0, covered = 0;
        glm::vec2 lo{1e9f}, hi{-1e9f};
    };
    Shown shown[] = {
        {"the desk", TreeOf(desk), thanks->boxMin, thanks->boxMax},
        {"the paying patient", TreeOf(&payer->Object()), thanks->bodyMin, thanks->bodyMax},
        {"the therapist", TreeOf(player), thanks->boxMin, thanks->boxMax}};
    const IdBuffer ids = renderer_->RenderIds(s.world(), kPhone);
    for (int y = 0; y < ids.size.y; ++y)
        for (int x = 0; x < ids.size.x; ++x) {
            const ObjectId id = ids.At(x, y);
            if (!id) continue;
            const glm::vec2 p = glm::vec2(x, y) + 0.5f;
            for (Shown& o : shown)
                if (o.ids.count(id.index)) {
                    ++o.drawn;
                    o.lo = glm::min(o.lo, p);
                    o.hi = glm::max(o.hi, p);
                    if (p.x >= o.keepMin.x && p.x < o.keepMax.x && p.y >= o.keepMin.y &&
                        p.y < o.keepMax.y)
                        ++o.covered;
                }
        }
    for (const Shown& o : shown) {
        EXPECT_GT(o.drawn, 100u) << o.what;
        EXPECT_LE(o.covered, 4u) << o.covered << " of " << o.drawn << " pixels of " << o.what
                                 << " under the thank-you";
    }
    // Said by the patient: the balloon, its tail included, reaches the patient's figure.
    const Shown& speaker = shown[1];
    const glm::vec2 gap = glm::max(
        glm::max(speaker.lo - thanks->boxMax, thanks->boxMin - speaker.hi), glm::vec2(0.0f));
    EXPECT_LE(glm::length(gap), 12.0f)
        << "the thank-you (" << thanks->boxMin.x << "," << thanks->boxMin.y << ")-("
        << thanks->boxMax.x << "," << thanks->boxMax.y << ") is apart from its speaker ("
        << speaker.lo.x << "," << speaker.lo.y << ")-(" << speaker.hi.x << "," << speaker.hi.y
        << ")";
}

// The "MAX" sign over a full stack reads from the follow view as the other signs do: turned to
// the camera whichever way the therapist faces, its capitals at least 14 px as seen, not just
// as drawn on a sign seen edge-on.
TEST_F(WorldText, TheFullStackSignFacesTheCameraWhicheverWayTheTherapistTurns) {
    GameObject* player = s.world().FindByPath("Player");
    GameObject* sign = s.world().FindByPath("Player/FullStackSign");
    GameObject* text = s.world().FindByPath("Player/FullStackSign/Text");
    ASSERT_TRUE(player && sign && text);
    PlayerDisplay* display = player->Get<PlayerDisplay>();
    ASSERT_TRUE(display && LevelManager::instance);
    const SicknessObject* sickness = LevelManager::instance->SicknessObjects.at(0);
    player->SetPosition({-2.0f, 0.0f, 0.0f});
    for (int i = 0; i < 40 && !display->Stack().Full(); ++i) display->AddBook(sickness);
    ASSERT_TRUE(display->Stack().Full());
    s.Seconds(3);  // the camera follows in
    for (const float heading : {0.0f, 90.0f, 180.0f, 270.0f}) {
        player->SetRotation(glm::quat(glm::radians(glm::vec3(0.0f, heading, 0.0f))));
        s.Frames(2);
        const std::string what = "facing " + std::to_string(static_cast<int>(heading));
        ASSERT_TRUE(sign->ActiveInHierarchy()) << what;
        renderer_->Render(s.world(), kPhone, SceneBuilder::kFrame);
        const UiRenderer::WorldText* drawn = nullptr;
        for (const auto& t : renderer_->WorldTexts())
            if (t.object == text && t.capPixels > 0.0f) drawn = &t;
        ASSERT_NE(drawn, nullptr) << what;
        // How much of the sign's height the camera sees: a step up the sign against the same
        // step up the screen, both where the sign is.
        const CameraView view = CameraView::FromWorld(s.world(), glm::vec2(kPhone));
        const GameObject* camera = s.world().MainCamera();
        ASSERT_NE(camera, nullptr);
        const glm::vec3 at = sign->Position();
        const auto shown = [&](glm::vec3 step) {
            return glm::distance(glm::vec2(view.WorldToScreen(at + step * 0.05f)),
                                 glm::vec2(view.WorldToScreen(at)));
        };
        const float facing = shown(sign->Rotation() * glm::vec3(0, 1, 0)) /
                             shown(camera->Rotation() * glm::vec3(0, 1, 0));
        EXPECT_GE(facing, 0.97f) << what;
        EXPECT_GE(drawn->capPixels * std::min(facing, 1.0f), 14.0f) << what;
        // Seen from the front, not mirrored: the sign's right is the screen's right.
        EXPECT_GT(view.WorldToScreen(at + sign->Rotation() * glm::vec3(0.05f, 0, 0)).x,
                  view.WorldToScreen(at).x + 0.5f)
            << what;
    }
}

// A sign shows with the thing it names: with the second room open, its shelves' signs are not
// pulled over the first room's floor, nor the first room's desk sign over the second room.
TEST_F(WorldText, ASignStaysWithItsThingAndIsNotPulledIntoTheOtherRoom) {
    GameObject* zone = s.world().FindByPath("Room0/Room2");
    GameObject* player = s.world().FindByPath("Player");
    ASSERT_TRUE(zone && player && zone->Get<PurchasableItem>());
    zone->Get<PurchasableItem>()->Purchase();
    s.Seconds(6);  // the fly-over to the new room and back
    ASSERT_TRUE(s.world().FindByPath("Room1")->ActiveInHierarchy());
    const auto signsOnScreen = [&]() {
        renderer_->Render(s.world(), kPhone, SceneBuilder::kFrame);
        std::set<std::string> shown;
        for (const auto& t : renderer_->WorldTexts()) {
            if (t.capPixels <= 0.0f || t.speaker) continue;
            if (t.boxMax.x < 0 || t.boxMax.y < 0 || t.boxMin.x > kPhone.x || t.boxMin.y > kPhone.y)
                continue;
            shown.insert(t.object->Path());
        }
        return shown;
    };
    const auto named = [](const std::set<std::string>& shown) {
        std::string all;
        for (const std::string& p : shown) all += p + "; ";
        return all;
    };
    const auto countIn = [](const std::set<std::string>& shown, const std::string& room) {
        return std::count_if(shown.begin(), shown.end(),
                             [&](const std::string& p) { return p.rfind(room, 0) == 0; });
    };
    // Each room's own signs show while the therapist is in it; the other room's do not.
    const struct {
        const char* view;
        glm::vec3 at;
        const char* own;
        const char* other;
    } cases[] = {
        {"first room, by the desk", {4.0f, 0.0f, -1.0f}, "Room0/", "Room1/"},
        {"first room, by the shelves", {-4.0f, 0.0f, 1.0f}, "Room0/", "Room1/"},
        {"second room, by the shelves", {12.0f, 0.0f, 1.0f}, "Room1/", "Room0/"},
        {"second room, by the desk", {19.0f, 0.0f, -1.0f}, "Room1/", "Room0/"},
    };
    for (const auto& c : cases) {
        player->SetPosition(c.at);
        s.Seconds(3);
        const std::set<std::string> shown = signsOnScreen();
        EXPECT_GE(countIn(shown, c.own), 1) << c.view << ": " << named(shown);
        EXPECT_EQ(countIn(shown, c.other), 0) << c.view << ": " << named(shown);
    }
}

}  // namespace
}  // namespace cs::test
