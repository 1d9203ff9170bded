// Speech balloons in the authored clinic sit beside whoever says them: wherever the view puts a
// speaker (under the top bar, beside a neighbour's balloon, at the foot of the screen), the
// balloon stays wholly on screen, off the HUD and readable, its body leaves the speaker and the
// things a player watches uncovered, and its tail reaches the speaker, short and in front of
// every other balloon and sign. A sickness emoji over a walking patient shows whole or not at
// all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>

#include <nlohmann/json.hpp>

#include "GlFixture.hpp"
#include "buildout/PurchasableItem.hpp"
#include "clinic/SaveKeys.hpp"
#include "data/ContentLibrary.hpp"
#include "patients/PatientDisplay.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/fx/ParticleEffect.hpp"
#include "platform/input/Input.hpp"
#include "platform/scene/CameraView.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/ui/UiElements.hpp"
#include "platform/ui/UiLayout.hpp"
#include "render/Screenshot.hpp"

namespace cs::test {
namespace {

namespace fs = std::filesystem;

const fs::path kContent = COUCHSIDE_SOURCE_DIR "/content";

struct Screen {
    const char* name;
    glm::ivec2 size;
};

enum class Said { Complaints, ThanksServed, ThanksAtACashier };

struct Case {
    const char* name;
    Said said;
    glm::vec3 player;  // where the therapist stands while the balloons show
};

// The speakers' places on screen that pushed balloons about: the couch row under the top bar
// (the therapist just short of the desk, where the view still follows it: at the desk it turns
// to the desk's line), three couches' balloons side by side, and a patient paying with the desk
// in the middle of the screen or at its foot.
const Case kCases[] = {
    {"CouchRowUnderTheTopBar", Said::Complaints, {5.0f, 0.0f, 0.2f}},
    {"CouchRowFromTheDeskFront", Said::Complaints, {2.5f, 0.0f, -0.9f}},
    {"ThreeCouchesSideBySide", Said::Complaints, {0.0f, 0.0f, 2.0f}},
    {"CouchesFromTheShelves", Said::Complaints, {-5.5f, 0.0f, 1.0f}},
    {"ThanksWhileServing", Said::ThanksServed, {5.0f, 0.0f, -2.05f}},
    {"ThanksAtACashierDeskAtTheFoot", Said::ThanksAtACashier, {3.5f, 0.0f, 4.0f}},
    {"ThanksAtACashierFromTheCouches", Said::ThanksAtACashier, {0.0f, 0.0f, 5.0f}},
    // The couch row under the top bar seen from the shelves' side, and from the room's middle
    // with couch A at the left edge: balloons stacked under the bar or hung far below a patient.
    {"CouchRowUnderTheTopBarFromTheShelves", Said::Complaints, {-2.5f, 0.0f, -1.0f}},
    {"CouchAAtTheLeftEdge", Said::Complaints, {2.0f, 0.0f, -0.5f}},
};

// A tail longer than this share of the screen's height reads as a line across the room.
constexpr float kLongestTail = 0.21f;

void PrintTo(const Screen& screen, std::ostream* out) {
    *out << screen.name;
}
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

std::string LongestComplaint() {
    std::string longest;
    for (const auto& f : fs::directory_iterator(kContent / "sicknesses")) {
        std::ifstream in(f.path());
        const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
        if (j.is_discarded() || !j.contains("sicknessDialogs")) continue;
        for (const auto& line : j["sicknessDialogs"])
            if (line.get<std::string>().size() > longest.size()) longest = line.get<std::string>();
    }
    return longest;
}

void Tree(const GameObject& root, std::set<std::uint32_t>& ids) {
    if (!root.ActiveInHierarchy()) return;
    ids.insert(root.Id().index);
    for (const GameObject* c : root.Children()) Tree(*c, ids);
}

/// How many pixels of the object tree `ids` lie under the body of the balloon `t`.
std::size_t UnderBody(const IdBuffer& buffer, const std::set<std::uint32_t>& ids,
                      const UiRenderer::WorldText& t) {
    std::size_t covered = 0;
    for (int y = std::max(0, static_cast<int>(t.bodyMin.y));
         y < std::min(buffer.size.y, static_cast<int>(std::ceil(t.bodyMax.y))); ++y)
        for (int x = std::max(0, static_cast<int>(t.bodyMin.x));
             x < std::min(buffer.size.x, static_cast<int>(std::ceil(t.bodyMax.x))); ++x) {
            const glm::vec2 p = glm::vec2(x, y) + 0.5f;
            if (p.x < t.bodyMin.x || p.x >= t.bodyMax.x || p.y < t.bodyMin.y || p.y >= t.bodyMax.y)
                continue;
            if (const ObjectId id = buffer.At(x, y); id && ids.count(id.index)) ++covered;
        }
    return covered;
}

/// The authored clinic on a phone's screen.
class ClinicScreen : public GlFixture {
protected:
    void TearDown() override {
        GlFixture::TearDown();
        library_.reset();
    }

    glm::ivec2 Size() const { return size_; }

    /// A returning player's clinic with couches A, B and C bought and patients lying on them
    /// (and, for `cashier`, a cashier at the desk); with `lieDown` false, just opened.
    void Open(bool cashier, bool lieDown = true) {
        AnimatorController::SetContentRoot(kContent);
        s.runtime().Prefs().SetInt(keys::TutorialCompleted, 1);
        if (cashier) s.runtime().Prefs().SetInt(keys::HaveCashier, 1);
        library_.emplace(s.world(), kContent);
        const LoadResult r = library_->LoadScene(kContent / "clinic/clinic.scene.json");
        ASSERT_TRUE(r) << r.error;
        for (const char* zone : {"Room0/CouchAZone", "Room0/CouchCZone"}) {
            GameObject* z = s.world().FindByPath(zone);
            ASSERT_NE(z, nullptr) << zone;
            z->Get<PurchasableItem>()->isPurchased = true;
        }
        s.input().SetScreenSize(glm::vec2(Size()));
        s.Start();
        if (!lieDown) return;
        for (int i = 0; i < 600 && Lying().size() < 3; ++i) s.Seconds(0.1);
        ASSERT_GE(Lying().size(), 2u) << "the patients never lay down";
    }

    std::vector<PatientDisplay*> Lying() {
        std::vector<PatientDisplay*> out;
        for (GameObject* o : s.world().Roots())
            if (auto* p = o->Get<PatientDisplay>();
                p && !o->IsTemplate() && o->ActiveInHierarchy() && p->isLaying)
                out.push_back(p);
        return out;
    }

    /// Every lying patient's complaint at the longest there is: the widest balloons.
    void WriteLongestComplaints() {
        const std::string line = LongestComplaint();
        ASSERT_FALSE(line.empty());
        for (PatientDisplay* p : Lying())
            if (p->sicknessName) p->sicknessName->text = line;
    }

    /// A lying patient is healed and pays at the desk; returns the payer once its thank-you is
    /// written out.
    PatientDisplay* Pay() {
        PatientDisplay* payer = Lying().front();
        payer->StartRoutine(payer->GetUp());
        for (int i = 0; i < 400 && !payer->isGaveMoney; ++i) s.Seconds(0.1);
        EXPECT_TRUE(payer->isGaveMoney) << "the healed patient never paid";
        s.Seconds(1.6);
        return payer;
    }

    /// What a balloon must leave uncovered: couches, shelves, desks, the player and every
    /// patient lying on a couch.
    std::vector<std::pair<std::string, std::set<std::uint32_t>>> Watched() {
        std::vector<std::pair<std::string, std::set<std::uint32_t>>> out;
        std::vector<GameObject*> stack(s.world().Roots().begin(), s.world().Roots().end());
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            if (!o->ActiveInHierarchy() || o->IsTemplate()) continue;
            const bool lying = o->Get<PatientDisplay>() && o->Get<PatientDisplay>()->isLaying;
            bool furniture = o->Name() == "Player" && !o->Parent();
            for (const auto& c : o->Components()) {
                const std::string_view type = c->Type().name;
                furniture = furniture || type == "CouchDisplay" || type == "BookShelfDisplay" ||
                            type == "ShopDisplay";
            }
            if (lying || furniture) {
                out.emplace_back(o->Path(), std::set<std::uint32_t>{});
                Tree(*o, out.back().second);
                continue;
            }
            for (GameObject* c : o->Children()) stack.push_back(c);
        }
        return out;
    }

    /// Checks every balloon on screen said by someone in view; returns how many there were.
    int ExpectBesideTheirSpeakers(const std::string& where) {
        const glm::ivec2 size = Size();
        const glm::vec2 screen(size);
        renderer_->Render(s.world(), size, SceneBuilder::kFrame);
        if (const char* dir = std::getenv("BALLOON_SHOTS"))  // a folder for the frames, to look at
            SavePng(std::string(dir) + "/" + where + ".png", size, renderer_->ReadPixels());
        const std::vector<UiRenderer::WorldText> texts = renderer_->WorldTexts();
        const IdBuffer ids = renderer_->RenderIds(s.world(), size);
        const auto watched = Watched();
        const float minCap = 14.0f * screen.y / 960.0f;
        const std::vector<BalloonLayout::Box> hud = Hud(screen);
        int balloons = 0;
        std::set<const GameObject*> checked, written;
        for (const UiRenderer::WorldText& t : texts)
            if (t.speaker && t.capPixels > 0.0f) written.insert(t.speaker);
        for (const UiRenderer::WorldText& t : texts) {
            if (!t.speaker) continue;
            std::set<std::uint32_t> speaker;
            Tree(*t.speaker, speaker);
            // The speaker's pixels: whether it shows, and how near the tail's tip comes.
            std::size_t shown = 0;
            float nearest = 1e9f;
            for (int y = 0; y < ids.size.y; ++y)
                for (int x = 0; x < ids.size.x; ++x)
                    if (const ObjectId id = ids.At(x, y); id && speaker.count(id.index)) {
                        ++shown;
                        nearest =
                            std::min(nearest, glm::distance(glm::vec2(x, y) + 0.5f, t.tailTip));
                    }
            const std::string what = t.object->Path() + where;
            // Whoever says it, no balloon lies under the HUD.
            for (const BalloonLayout::Box& h : hud)
                EXPECT_FALSE(t.bodyMin.x < h.max.x - 1.0f && h.min.x < t.bodyMax.x - 1.0f &&
                             t.bodyMin.y < h.max.y - 1.0f && h.min.y < t.bodyMax.y - 1.0f)
                    << what << ": its balloon (" << t.bodyMin.x << "," << t.bodyMin.y << ")-("
                    << t.bodyMax.x << "," << t.bodyMax.y << ") is under the HUD's (" << h.min.x
                    << "," << h.min.y << ")-(" << h.max.x << "," << h.max.y << ")";
            if (shown < 20) continue;  // said off screen
            // Readable, inside its balloon, the balloon wholly on screen.
            if (t.capPixels > 0.0f) {
                EXPECT_GE(t.capPixels, minCap) << what;
            }
            EXPECT_GE(t.min.x, t.bodyMin.x + 1.0f) << what;
            EXPECT_GE(t.min.y, t.bodyMin.y + 1.0f) << what;
            EXPECT_LE(t.max.x, t.bodyMax.x - 1.0f) << what;
            EXPECT_LE(t.max.y, t.bodyMax.y - 1.0f) << what;
            EXPECT_TRUE(t.boxMin.x >= 0.0f && t.boxMin.y >= 0.0f && t.boxMax.x <= screen.x &&
                        t.boxMax.y <= screen.y)
                << what << ": the balloon (" << t.boxMin.x << "," << t.boxMin.y << ")-("
                << t.boxMax.x << "," << t.boxMax.y << ") leaves the screen";
            // Its tail reaches its speaker.
            EXPECT_TRUE(t.tail) << what;
            EXPECT_LE(nearest, 4.0f) << what << ": the tail's tip (" << t.tailTip.x << ","
                                     << t.tailTip.y << ") is " << nearest << " px from its speaker";
            // The rest is the balloon's, whichever of its texts and pictures is met first.
            if (!checked.insert(t.speaker).second) continue;
            ++balloons;
            ExpectAShortTailInFront(t, texts, screen, what);
            // Its body covers no more than an edge of the speaker or of what a player watches;
            // a balloon cut down to its emoji, where nothing else fits, a tenth of itself.
            const glm::vec2 body = t.bodyMax - t.bodyMin;
            const std::size_t allowed =
                written.count(t.speaker) ? 4u : static_cast<std::size_t>(0.1f * body.x * body.y);
            std::vector<std::pair<std::string, const std::set<std::uint32_t>*>> keep;
            keep.emplace_back(t.speaker->Path(), &speaker);
            for (const auto& [path, tree] : watched) keep.emplace_back(path, &tree);
            for (const auto& [path, tree] : keep) {
                const std::size_t covered = UnderBody(ids, *tree, t);
                EXPECT_LE(covered, allowed)
                    << what << ": its balloon covers " << covered << " pixels of " << path;
            }
        }
        return balloons;
    }

    /// The HUD's boxes in screen pixels: what is drawn on the screen's own canvases, panels
    /// (a quarter of the screen or more) left out.
    std::vector<BalloonLayout::Box> Hud(glm::vec2 screen) {
        std::vector<BalloonLayout::Box> out;
        for (const UiRect& r : UiLayout::Compute(s.world(), screen)) {
            if (r.canvas->worldSpace || r.alpha <= 0.01f) continue;
            const glm::vec2 size = r.max - r.min;
            if (size.x * size.y >= 0.25f * screen.x * screen.y) continue;
            const Image* img = r.object->Get<Image>();
            const TextLabel* label = r.object->Get<TextLabel>();
            if ((img && img->Enabled() && img->color.a > 0.01f) ||
                (label && label->Enabled() && !label->text.empty()))
                out.push_back({r.min, r.max});
        }
        return out;
    }

    /// The balloon's tail, from the body's nearest point to its tip, within kLongestTail of the
    /// screen's height and through no other balloon's or sign's body.
    static void ExpectAShortTailInFront(const UiRenderer::WorldText& t,
                                        const std::vector<UiRenderer::WorldText>& texts,
                                        glm::vec2 screen, const std::string& what) {
        const glm::vec2 base = glm::clamp(t.tailTip, t.bodyMin, t.bodyMax);
        const float length = glm::distance(base, t.tailTip);
        EXPECT_LE(length, kLongestTail * screen.y) << what << ": its tail is " << length << " px";
        // Sampled along its length, the tail passes inside no other body by more than 2 px.
        for (const UiRenderer::WorldText& o : texts) {
            if (o.bodyMin == t.bodyMin && o.bodyMax == t.bodyMax) continue;
            int inside = 0;
            for (int k = 1; k < 32; ++k) {
                const glm::vec2 q = glm::mix(base, t.tailTip, static_cast<float>(k) / 32.0f);
                inside += q.x > o.bodyMin.x + 2.0f && q.x < o.bodyMax.x - 2.0f &&
                          q.y > o.bodyMin.y + 2.0f && q.y < o.bodyMax.y - 2.0f;
            }
            EXPECT_EQ(inside, 0) << what << ": its tail runs behind " << o.object->Path();
        }
    }

    std::optional<ContentLibrary> library_;
    glm::ivec2 size_{270, 480};
};

class BalloonPlacement : public ClinicScreen,
                         public ::testing::WithParamInterface<std::tuple<Screen, Case>> {
protected:
    void SetUp() override {
        size_ = std::get<0>(GetParam()).size;
        ClinicScreen::SetUp();
    }
};

TEST_P(BalloonPlacement, ABalloonSitsBesideItsSpeakerWithItsTailOnItAndCoversNothingWatched) {
    const auto& [screen, c] = GetParam();
    Open(c.said == Said::ThanksAtACashier);
    GameObject* player = s.world().FindByPath("Player");
    ASSERT_NE(player, nullptr);
    player->SetPosition(c.player);
    if (c.said == Said::Complaints) {
        s.Seconds(3);  // the camera follows and settles
        WriteLongestComplaints();
    } else {
        const PatientDisplay* payer = Pay();
        ASSERT_NE(payer, nullptr);
        ASSERT_TRUE(payer->TextBallonObject->ActiveInHierarchy());
    }
    const std::string where = std::string(" (") + c.name + " at " + screen.name + ")";
    EXPECT_GE(ExpectBesideTheirSpeakers(where), 1) << "no balloon in view" << where;
}

std::string Named(const ::testing::TestParamInfo<std::tuple<Screen, Case>>& info) {
    std::string n = std::string(std::get<1>(info.param).name) + "_" + std::get<0>(info.param).name;
    for (char& ch : n)
        if (ch == '.') ch = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Phones, BalloonPlacement,
                         ::testing::Combine(::testing::Values(Screen{"9x16", {270, 480}},
                                                              Screen{"9x19.5", {240, 520}},
                                                              Screen{"3x4", {360, 480}}),
                                            ::testing::ValuesIn(kCases)),
                         Named);

// The therapist walks under a patient's balloon, frame by frame at its walking pace, from three
// metres short of the floor beneath it: the balloon gets out of the way as it comes, never lying
// over more than an edge of it, rather than holding its place until it is half hidden.
class BalloonWalk : public BalloonPlacement {};

TEST_P(BalloonWalk, ABalloonMovesOffTheTherapistWalkingUnderIt) {
    const auto& [screen, c] = GetParam();
    Open(false);
    GameObject* player = s.world().FindByPath("Player");
    ASSERT_NE(player, nullptr);
    player->SetPosition(c.player);
    s.Seconds(3);  // the camera follows and settles
    WriteLongestComplaints();
    s.Frames(2);
    const glm::vec2 size(Size());
    renderer_->Render(s.world(), Size(), SceneBuilder::kFrame);
    // The first balloon of someone in view, and the floor under its middle.
    const GameObject* speaker = nullptr;
    glm::vec3 under{0.0f};
    const CameraView view = CameraView::FromWorld(s.world(), size);
    for (const UiRenderer::WorldText& t : renderer_->WorldTexts()) {
        if (!t.speaker || t.capPixels <= 0.0f || speaker) continue;
        glm::vec3 origin, dir;
        view.ScreenRay(0.5f * (t.bodyMin + t.bodyMax), origin, dir);
        if (dir.y >= -1e-3f) continue;
        under = origin + dir * (-origin.y / dir.y);
        if (std::abs(under.x) < 7.0f && under.z > -8.0f && under.z < 8.0f) speaker = t.speaker;
    }
    if (!speaker) GTEST_SKIP() << "no balloon over the room's floor in this view";
    glm::vec3 from = player->Position();
    const glm::vec3 way = glm::normalize(glm::vec3(under.x - from.x, 0.0f, under.z - from.z));
    from = under - way * 3.0f;
    constexpr float kPace = 4.0f / 60.0f;  // metres a frame
    std::set<std::uint32_t> therapist;
    Tree(*player, therapist);
    const std::string where = std::string(" (") + c.name + " at " + screen.name + ")";
    for (int frame = 0; static_cast<float>(frame) * kPace <= 3.5f; ++frame) {
        player->SetPosition(from + way * (static_cast<float>(frame) * kPace));
        s.Frames(1);
        renderer_->Render(s.world(), Size(), SceneBuilder::kFrame);
        const IdBuffer ids = renderer_->RenderIds(s.world(), Size());
        for (const UiRenderer::WorldText& t : renderer_->WorldTexts()) {
            if (t.speaker != speaker || t.capPixels <= 0.0f) continue;
            const std::size_t covered = UnderBody(ids, therapist, t);
            EXPECT_LE(covered, 4u)
                << "frame " << frame << where << ": the balloon of " << speaker->Path()
                << " covers " << covered << " pixels of the therapist, the balloon at ("
                << t.bodyMin.x << "," << t.bodyMin.y << ")-(" << t.bodyMax.x << "," << t.bodyMax.y
                << ")";
            break;
        }
    }
}

std::vector<Case> Complaints() {
    std::vector<Case> out;
    for (const Case& c : kCases)
        if (c.said == Said::Complaints) out.push_back(c);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Phones, BalloonWalk,
                         ::testing::Combine(::testing::Values(Screen{"9x16", {270, 480}},
                                                              Screen{"9x19.5", {240, 520}},
                                                              Screen{"3x4", {360, 480}}),
                                            ::testing::ValuesIn(Complaints())),
                         Named);

// A walking patient's sickness emoji as the view slides past it, its middle this share of its
// width inside (or, below 0, outside) the screen's left or right edge.
struct Slide {
    bool left;
    float inside;
};
const Slide kSlides[] = {{true, -0.3f},  {true, 0.0f},  {true, 0.25f},  {true, 0.8f},
                         {false, -0.3f}, {false, 0.0f}, {false, 0.25f}, {false, 0.8f}};

class SicknessEmoji : public ClinicScreen, public ::testing::WithParamInterface<Screen> {
protected:
    void SetUp() override {
        size_ = GetParam().size;
        ClinicScreen::SetUp();
    }
};

TEST_P(SicknessEmoji, ShowsWholeOnScreenOrNotAtAll) {
    Open(false, false);
    // The first patient on its way in, one of its emoji well into its rise.
    ParticleEffect* fx = nullptr;
    glm::vec3 emoji{0.0f};
    for (int i = 0; i < 200 && !fx; ++i) {
        s.Seconds(0.1);
        for (GameObject* o : s.world().Roots()) {
            const auto* p = o->Get<PatientDisplay>();
            if (!p || o->IsTemplate() || !o->ActiveInHierarchy() || p->isLaying ||
                !p->sickParticleSystem)
                continue;
            for (const ParticleEffect::Particle& e : p->sickParticleSystem->Particles())
                if (e.age > 0.25f * p->sickParticleSystem->lifetime &&
                    e.age < 0.5f * p->sickParticleSystem->lifetime) {
                    fx = p->sickParticleSystem.Get();
                    emoji = e.position;
                }
        }
    }
    ASSERT_NE(fx, nullptr) << "no patient walked in";
    // From here on nothing moves but the camera, sideways: the emoji crosses the screen by an
    // amount in proportion to the camera's move.
    GameObject* camera = s.world().MainCamera();
    ASSERT_NE(camera, nullptr);
    const glm::vec3 from = camera->Position();
    const glm::vec2 screen(Size());
    const glm::vec3 right = camera->Right(), up = camera->Up();
    const auto emojiAt = [&](glm::vec2 move) {
        camera->SetPosition(from + right * move.x + up * move.y);
        return glm::vec2(CameraView::FromWorld(s.world(), screen).WorldToScreen(emoji));
    };
    const glm::vec2 at0 = emojiAt({0.0f, 0.0f});
    const glm::vec2 perMetre(emojiAt({1.0f, 0.0f}).x - at0.x, emojiAt({0.0f, 1.0f}).y - at0.y);
    ASSERT_GT(std::abs(perMetre.x), 1.0f);
    ASSERT_GT(std::abs(perMetre.y), 1.0f);
    const float width = fx->startSize * std::abs(perMetre.x);  // pixels, near enough
    for (const Slide& slide : kSlides) {
        // Halfway up the screen, its middle where the slide puts it.
        const glm::vec2 target(slide.left ? slide.inside * width : screen.x - slide.inside * width,
                               0.5f * screen.y);
        emojiAt((target - at0) / perMetre);
        // The emoji's pixels: the frame with the effect against the frame without it.
        renderer_->Render(s.world(), Size(), 0.0f);
        const std::vector<std::uint8_t> with = renderer_->ReadPixels();
        const float alpha = fx->startColor.a;
        fx->startColor.a = 0.0f;
        renderer_->Render(s.world(), Size(), 0.0f);
        const std::vector<std::uint8_t> without = renderer_->ReadPixels();
        fx->startColor.a = alpha;
        int changed = 0, atTheEdge = 0;
        for (int y = 0; y < Size().y; ++y)
            for (int x = 0; x < Size().x; ++x) {
                const std::size_t i = 4u * static_cast<std::size_t>(y * Size().x + x);
                bool differs = false;
                for (int c = 0; c < 3; ++c)
                    differs = differs || std::abs(int(with[i + c]) - int(without[i + c])) > 24;
                if (!differs) continue;
                ++changed;
                atTheEdge += x <= 0 || x >= Size().x - 1;
            }
        const std::string what = std::string(slide.left ? "left" : "right") + " edge, " +
                                 std::to_string(slide.inside) + " of its width inside";
        EXPECT_EQ(atTheEdge, 0) << what << ": the emoji is cut by the screen's edge";
        if (slide.inside >= 0.8f) {
            EXPECT_GT(changed, 20) << what << ": no emoji drawn";
        }
    }
    camera->SetPosition(from);
}

std::string ScreenNamed(const ::testing::TestParamInfo<Screen>& screen) {
    std::string n = screen.param.name;
    for (char& ch : n)
        if (ch == '.') ch = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Phones, SicknessEmoji,
                         ::testing::Values(Screen{"9x16", {270, 480}}, Screen{"9x19.5", {240, 520}},
                                           Screen{"3x4", {360, 480}}),
                         ScreenNamed);

}  // namespace
}  // namespace cs::test
