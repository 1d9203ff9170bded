// The reward feedback on the authored clinic: what a gain and a purchase show, sound and feel
// like, traced frame by frame; none of it changes the money.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "AuthoredClinic.hpp"
#include "buildout/BookShelfDisplay.hpp"
#include "buildout/PurchasableItem.hpp"
#include "clinic/LevelManager.hpp"
#include "clinic/RewardFeedback.hpp"
#include "clinic/SaveKeys.hpp"
#include "platform/fx/ParticleEffect.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/scene/Renderables.hpp"
#include "platform/services/Audio.hpp"
#include "platform/services/Haptics.hpp"
#include "platform/ui/UiElements.hpp"
#include "therapists/PlayerDisplay.hpp"

namespace cs::test {
namespace {

constexpr float kDt = AuthoredClinic::kDt;

/// Every sound and pulse, with the frame it came in.
class Recorder final : public AudioBackend, public HapticsBackend {
public:
    explicit Recorder(const World& world) : world_(world) {}
    void Play(Sound sound, float) override { sounds.push_back({world_.GetTime().frame, sound}); }
    void SetMusicVolume(float) override {}
    void Pulse(float, int) override { pulses.push_back(world_.GetTime().frame); }
    std::vector<std::pair<std::uint64_t, Sound>> sounds;
    std::vector<std::uint64_t> pulses;
    std::set<std::uint64_t> FramesOf(Sound s) const {
        std::set<std::uint64_t> out;
        for (const auto& [frame, sound] : sounds)
            if (sound == s) out.insert(frame);
        return out;
    }

private:
    const World& world_;
};

struct Fixture : AuthoredClinic {
    Fixture() : recorder(world()) {
        runtime.GetAudio().SetBackend(&recorder);
        runtime.GetHaptics().SetBackend(&recorder);
    }
    ~Fixture() {
        runtime.GetAudio().SetBackend(nullptr);
        runtime.GetHaptics().SetBackend(nullptr);
    }
    /// Live objects named `name` that are active now.
    std::set<std::uint64_t> Active(const std::string& name) {
        std::set<std::uint64_t> out;
        for (GameObject* o : world().AllObjects())
            if (!o->IsTemplate() && o->Name() == name && o->ActiveInHierarchy())
                out.insert((std::uint64_t{o->Id().index} << 32) | o->Id().generation);
        return out;
    }
    Recorder recorder;
};

std::set<std::uint64_t> NewIn(const std::set<std::uint64_t>& now,
                              const std::set<std::uint64_t>& before) {
    std::set<std::uint64_t> out;
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(),
                        std::inserter(out, out.end()));
    return out;
}

// The loop script collects the patients' money: in each frame the wallet grows, its coin
// sounds, its "+5$" rises and a bill sets off, and the wallet pops; in no other frame. The
// counter trails the balance while bills fly and ends on it.
TEST(ClinicFeedback, EachMoneyGainFloatsItsAmountSoundsAndPopsInItsFrame) {
    Fixture f;
    ASSERT_TRUE(f.loaded);
    std::string error;
    std::optional<InputScript> script = InputScript::Load(kGameScripts + "clinic_loop.json", error);
    ASSERT_TRUE(script) << error;
    f.runtime.GetInput().SetSource(&*script);
    f.world().Start();
    LevelManager& lm = *LevelManager::instance;
    RewardFeedback& feedback = f.Find<RewardFeedback>();
    const GameObject& wallet = lm.moneyText->Object();

    struct Seen {
        bool coin = false, pop = false;
        std::vector<std::string> floats;
        int bills = 0;
    };
    std::map<std::uint64_t, Seen> gains, others;  // by frame
    std::set<std::uint64_t> floatsBefore = f.Active("FloatingMoney");
    std::set<std::uint64_t> billsBefore = f.Active("FlyingBill");
    bool trailed = false;
    for (int i = 0; i < 34 * 60; ++i) {
        const int before = lm.money;
        const std::uint64_t frame = f.world().GetTime().frame;
        f.Steps(1);
        const std::set<std::uint64_t> floats = f.Active("FloatingMoney");
        const std::set<std::uint64_t> bills = f.Active("FlyingBill");
        Seen seen;
        seen.coin = f.recorder.FramesOf(Sound::Coin).count(frame) > 0;
        seen.pop = wallet.LocalScale().x > 1.001f;
        for (std::uint64_t id : NewIn(floats, floatsBefore))
            for (GameObject* o : f.world().AllObjects())
                if (!o->IsTemplate() &&
                    ((std::uint64_t{o->Id().index} << 32) | o->Id().generation) == id)
                    seen.floats.push_back(o->GetInChildren<TextLabel>()->text);
        seen.bills = static_cast<int>(NewIn(bills, billsBefore).size());
        floatsBefore = floats;
        billsBefore = bills;
        (lm.money > before ? gains : others)[frame] = seen;
        trailed = trailed || feedback.ShownMoney() < lm.money;
    }
    f.runtime.GetInput().SetSource(nullptr);

    ASSERT_GE(gains.size(), 3u) << "the script collects the patient's money";
    for (const auto& [frame, seen] : gains) {
        EXPECT_TRUE(seen.coin) << "no coin sound in gain frame " << frame;
        EXPECT_TRUE(seen.pop) << "no wallet pop in gain frame " << frame;
        ASSERT_FALSE(seen.floats.empty()) << "no +N in gain frame " << frame;
        for (const std::string& text : seen.floats) EXPECT_EQ(text, "+5$") << frame;
        EXPECT_GE(seen.bills, 1) << "no bill in gain frame " << frame;
    }
    for (const auto& [frame, seen] : others) {
        EXPECT_FALSE(seen.coin) << "a coin sound without a gain, frame " << frame;
        EXPECT_TRUE(seen.floats.empty()) << "a +N without a gain, frame " << frame;
        EXPECT_EQ(seen.bills, 0) << "a bill without a gain, frame " << frame;
    }
    EXPECT_TRUE(trailed) << "the counter counts up after the bills";
    f.Steps(int(2.0 / kDt));
    EXPECT_EQ(feedback.ShownMoney(), lm.money);
    EXPECT_EQ(lm.moneyText->text, MoneyText(lm.money));
    EXPECT_EQ(f.runtime.Prefs().GetInt(keys::Money), lm.money);
}

// The wallet label shows the counter's figure whatever else writes it between frames, also
// while the figure itself holds still.
TEST(ClinicFeedback, TheCounterWritesItsFigureOverAnyOtherTextInTheWallet) {
    Fixture f;
    ASSERT_TRUE(f.loaded);
    f.world().Start();
    LevelManager& lm = *LevelManager::instance;
    RewardFeedback& feedback = f.Find<RewardFeedback>();
    f.Steps(30);
    const std::string figure = MoneyText(feedback.ShownMoney());
    ASSERT_EQ(lm.moneyText->text, figure);
    for (const char* other : {"", "0$", "tampered", "0$"}) {
        lm.moneyText->text = other;
        f.Steps(1);
        EXPECT_EQ(lm.moneyText->text, figure) << "after \"" << other << "\"";
        f.Steps(3);
        EXPECT_EQ(lm.moneyText->text, figure);
    }
}

/// Stands the player on `zone` until it is bought (at most 30 s); the frame of the purchase.
std::uint64_t BuyStanding(Fixture& f, PurchasableItem& zone) {
    f.Find<PlayerDisplay>().Object().SetPosition(zone.Object().Position());
    for (int i = 0; i < 30 * 60 && !zone.isPurchased; ++i) f.Steps(1);
    return f.world().GetTime().frame - 1;
}

PurchasableItem& Zone(Fixture& f, const std::string& name) {
    for (GameObject* o : f.world().AllObjects())
        if (!o->IsTemplate() && o->Name() == name)
            if (PurchasableItem* z = o->Get<PurchasableItem>()) return *z;
    throw std::runtime_error("no zone " + name);
}

// A purchase bursts at its pad, sounds and pulses once, all in its frame; with haptics off the
// burst and the sound stay and nothing pulses. The pad was the one pulsing as affordable.
TEST(ClinicFeedback, APurchaseBurstsSoundsAndPulsesOnceInItsFrame) {
    for (const bool haptics : {true, false}) {
        SCOPED_TRACE(haptics ? "haptics on" : "haptics off");
        Fixture f;
        ASSERT_TRUE(f.loaded);
        f.runtime.Prefs().SetInt(keys::Money, 100);
        f.runtime.Prefs().SetInt(keys::HapticsOff, haptics ? 0 : 1);
        f.world().Start();
        PurchasableItem& zone = Zone(f, "CouchAZone");  // the cheapest open pad, 10$
        const glm::vec3 padScale = zone.purchaseObject->LocalScale();
        f.Steps(2);
        RewardFeedback& feedback = f.Find<RewardFeedback>();
        EXPECT_EQ(feedback.Highlighted(), &zone);
        f.Steps(20);
        EXPECT_NE(zone.purchaseObject->LocalScale(), padScale) << "the affordable pad pulses";

        const std::uint64_t bought = BuyStanding(f, zone);
        ASSERT_TRUE(zone.isPurchased);
        EXPECT_EQ(LevelManager::instance->money, 90) << "feedback costs nothing";
        EXPECT_EQ(f.recorder.FramesOf(Sound::Purchase), std::set<std::uint64_t>{bought});
        const std::vector<std::uint64_t> expected =
            haptics ? std::vector<std::uint64_t>{bought} : std::vector<std::uint64_t>{};
        EXPECT_EQ(f.recorder.pulses, expected);
        int bursting = 0;
        for (GameObject* o : f.world().AllObjects())
            if (const ParticleEffect* p = o->IsTemplate() || o->Name() != "PurchaseBurst"
                                              ? nullptr
                                              : o->Get<ParticleEffect>();
                p && p->IsPlaying()) {
                ++bursting;
                EXPECT_LT(glm::distance(o->Position(), zone.purchaseObject->Position()), 1.0f);
            }
        EXPECT_EQ(bursting, 1);
        f.Steps(1);
        EXPECT_NE(feedback.Highlighted(), &zone);
        EXPECT_EQ(zone.purchaseObject->LocalScale(), padScale) << "left as it was authored";
    }
}

// Opening a room narrows the view for a moment and gives it back exactly.
TEST(ClinicFeedback, ARoomOpeningPunchesTheCameraAndRestoresIt) {
    Fixture f;
    ASSERT_TRUE(f.loaded);
    f.runtime.Prefs().SetInt(keys::Money, 200);
    f.runtime.Prefs().SetInt(keys::UnlockedCount, 4);
    f.world().Start();
    f.Steps(2);
    const Camera& camera = *f.world().MainCamera()->Get<Camera>();
    const float fov = camera.fieldOfView;
    BuyStanding(f, Zone(f, "Room2"));
    ASSERT_TRUE(Zone(f, "Room2").isPurchased);
    EXPECT_EQ(f.recorder.FramesOf(Sound::Unlock).size(), 1u);
    float narrowest = fov;
    for (int i = 0; i < 30; ++i) {
        f.Steps(1);
        narrowest = std::min(narrowest, camera.fieldOfView);
    }
    EXPECT_LT(narrowest, fov * 0.95f);
    EXPECT_FLOAT_EQ(camera.fieldOfView, fov);
}

// A stack that takes no further book shows its sign; using a book hides it again.
TEST(ClinicFeedback, AFullStackShowsItsSign) {
    Fixture f;
    ASSERT_TRUE(f.loaded);
    f.world().Start();
    f.Steps(2);
    PlayerDisplay& player = f.Find<PlayerDisplay>();
    const GameObject& sign = *f.Find<RewardFeedback>().fullStackSign;
    const SicknessObject* sickness = LevelManager::instance->SicknessObjects.at(0);
    EXPECT_FALSE(sign.ActiveSelf());
    while (!player.Stack().Full()) {
        player.AddBook(sickness);
        f.Steps(1);
        if (!player.Stack().Full()) {
            EXPECT_FALSE(sign.ActiveSelf()) << "one more fits";
        }
    }
    EXPECT_TRUE(sign.ActiveSelf());
    ASSERT_TRUE(player.UseBookAndReOrder(sickness));
    f.Steps(1);
    EXPECT_FALSE(sign.ActiveSelf());
}

// Standing at a shelf, the pickup sound comes in each frame a book lands on the stack and in no
// other: once the stack is full the shelf keeps offering (its ring fills again), silently.
TEST(ClinicFeedback, AShelfSoundsOnlyForTheBooksTheStackTakes) {
    Fixture f;
    ASSERT_TRUE(f.loaded);
    f.world().Start();
    f.Steps(2);
    PlayerDisplay& player = f.Find<PlayerDisplay>();
    BookShelfDisplay* shelf = nullptr;
    for (GameObject* o : f.world().AllObjects())
        if (BookShelfDisplay* b = o->IsTemplate() ? nullptr : o->Get<BookShelfDisplay>())
            if (b->Enabled() && o->ActiveInHierarchy() && b->collider) shelf = b;
    ASSERT_NE(shelf, nullptr) << "a shelf in play from the start";
    player.Object().SetPosition(shelf->collider->Object().Position());

    std::set<std::uint64_t> grewIn;
    int refusedRounds = 0;  // the ring filled again while the stack was full
    float lastFill = 0.0f;
    for (int i = 0; i < int(20.0 / kDt) && refusedRounds < 3; ++i) {
        const std::size_t before = player.pickedUpBooks.size();
        const bool fullBefore = player.Stack().Full();
        const std::uint64_t frame = f.world().GetTime().frame;
        f.Steps(1);
        if (player.pickedUpBooks.size() > before) grewIn.insert(frame);
        const float fill = shelf->progressUi ? shelf->progressUi->fillAmount : 0.0f;
        if (fullBefore && player.Stack().Full() && fill < lastFill) ++refusedRounds;
        lastFill = fill;
    }
    ASSERT_TRUE(player.Stack().Full());
    EXPECT_GE(grewIn.size(), 2u) << "the shelf hands books over";
    EXPECT_EQ(refusedRounds, 3) << "the shelf went on offering to the full stack";
    EXPECT_EQ(f.recorder.FramesOf(Sound::BookPickup), grewIn);
}
}  // namespace
}  // namespace cs::test
