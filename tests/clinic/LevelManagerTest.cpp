/*
 * Exercises LevelManager, which keeps the wallet, level, tutorial flag and player position in step
 * with the preference store and runs timed effects such as the label shake, the typewriter and the
 * camera flight. Clinic builds the scene; stored values that should be loaded go in before Start,
 * because that is when they are read. Afterwards a test calls the manager, or the runtime's pause
 * and quit, and advances time in frames or seconds. Results are read from the manager's fields,
 * the store, the scene objects and the count of running routines.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "clinic/GameManager.hpp"
#include "clinic/LevelManager.hpp"
#include "clinic/SaveKeys.hpp"
#include "platform/fx/Effects.hpp"
#include "platform/prefs/MemoryPrefs.hpp"
#include "platform/scene/Renderables.hpp"
#include "platform/ui/UiElements.hpp"
#include "support/CountingComponent.hpp"
#include "support/SceneBuilder.hpp"
#include "therapists/PlayerDisplay.hpp"

namespace cs {
namespace {

using test::CountingComponent;
using test::SceneBuilder;

/// A clinic cut down to what the manager touches: wallet label, player, tutorial and starting
/// money roots, and the game manager whose running flag it raises.
struct Clinic {
    SceneBuilder s;
    // The reference form of dynamic_cast throws if the store is another type, so a wrong backend
    // fails at once; the concrete type is needed for WriteCount and FlushCount.
    MemoryPrefs& prefs = dynamic_cast<MemoryPrefs&>(s.runtime().Prefs());
    GameObject& wallet = s.Object("Wallet");
    TextLabel& label = s.Add<TextLabel>(wallet);
    GameObject& playerObject = s.Object("Player").Tag("Player").At({7, 2, 7});
    PlayerDisplay& player = s.Add<PlayerDisplay>(playerObject);
    GameObject& tutorial = s.Object("Tutorial");
    GameObject& startingMoney = s.Object("StartingMoney");
    GameObject& managers = s.Object("Managers");
    GameManager& game = s.Add<GameManager>(managers);
    LevelManager& lm = s.Add<LevelManager>(managers, [this](LevelManager& l) {
        l.moneyText = &label;
        l.player = &player;
        l.tutorialObject = &tutorial;
        l.startingMoney = &startingMoney;
        l.money = 30;
        l.typeWriterEffectDuration = 1.5f;
        l.scaleIncrease = 1.2f;
        l.shakeDuration = 0.1f;
        l.cameraStayDuration = 2.0f;
        l.SpawnPatientDelay = 3.0f;
    });
    // Runs the routines the tests start, the way a patient or the therapist would.
    CountingComponent& caller = s.Add<CountingComponent>(s.Object("Caller"));

    int Routines() { return static_cast<int>(s.world().Routines().RunningCount()); }
};

TEST(LevelManager, FirstStartWithAnEmptyStoreSeedsTheWalletAndKeepsTheTutorial) {
    Clinic c;
    c.s.Start();

    EXPECT_EQ(LevelManager::instance, &c.lm);
    EXPECT_EQ(c.prefs.GetInt(keys::Money), 30);
    EXPECT_EQ(c.lm.money, 30);
    EXPECT_EQ(c.label.text, "30$");
    EXPECT_EQ(c.playerObject.Position(), glm::vec3(0, 0, -5));
    EXPECT_EQ(c.lm.level, 0);
    // Level 0 is only the default in memory; Start does not write it, unlike the seeded money.
    EXPECT_FALSE(c.prefs.HasKey(keys::Level));
    EXPECT_FALSE(c.lm.tutorialCompleted);
    EXPECT_TRUE(c.tutorial.ActiveSelf());
    EXPECT_TRUE(c.startingMoney.ActiveSelf());
    EXPECT_TRUE(c.game.isGameRunning);
    EXPECT_EQ(c.Routines(), 0) << "the spawner waits for the tutorial's end";
}

TEST(LevelManager, ReturningPlayerGetsWalletLevelAndSpawnerBack) {
    Clinic c;
    // A debt is a valid stored wallet: Start must neither clamp it nor seed 30 over it.
    c.prefs.SetInt(keys::Money, -12);
    c.prefs.SetInt(keys::Level, 4);
    c.prefs.SetInt(keys::TutorialCompleted, 1);
    c.s.Start();

    EXPECT_EQ(c.lm.money, -12);
    EXPECT_EQ(c.label.text, "-12$");
    EXPECT_EQ(c.lm.level, 4);
    EXPECT_TRUE(c.lm.tutorialCompleted);
    EXPECT_FALSE(c.tutorial.ActiveSelf());
    EXPECT_FALSE(c.startingMoney.ActiveSelf());
    EXPECT_EQ(c.Routines(), 1) << "the endless spawner";
}

TEST(LevelManager, TutorialFlagOtherThanOneKeepsTheTutorial) {
    Clinic c;
    // Only the exact value 1 means completed; a plain non-zero test would wrongly skip the
    // tutorial here.
    c.prefs.SetInt(keys::TutorialCompleted, 2);
    c.s.Start();
    EXPECT_FALSE(c.lm.tutorialCompleted);
    EXPECT_TRUE(c.tutorial.ActiveSelf());
}

TEST(LevelManager, PlayerPlacementFollowsTheStoredKeys) {
    // X decides: without it the player goes to (0, 0, -5) even if z is stored, and with x alone z
    // becomes 0, not -5.
    struct Case {
        const char* name;
        bool hasX, hasZ;
        glm::vec3 expected;
    };
    const Case cases[] = {
        {"neither", false, false, {0, 0, -5}},
        {"x without z", true, false, {3.5f, 0, 0}},
        {"z without x is ignored", false, true, {0, 0, -5}},
        {"both", true, true, {3.5f, 0, -7.25f}},
    };
    for (const Case& k : cases) {
        Clinic c;
        if (k.hasX) c.prefs.SetFloat(keys::PlayerX, 3.5f);
        if (k.hasZ) c.prefs.SetFloat(keys::PlayerZ, -7.25f);
        c.s.Start();
        EXPECT_EQ(c.playerObject.Position(), k.expected) << k.name;
    }
}

TEST(LevelManager, TheWalletSaturatesInsteadOfWrapping) {
    constexpr int kMax = std::numeric_limits<std::int32_t>::max();
    constexpr int kMin = std::numeric_limits<std::int32_t>::min();
    // 2147483600 + 50 is 3 above the maximum and stops there, while kMin + 10 - 50 is 40 below the
    // minimum. The rows with -1 and -5 fit exactly and must not be clamped.
    const struct {
        int stored, change, expected;
    } cases[] = {
        {2147483600, 50, kMax}, {kMax, kMax, kMax}, {kMax, -1, kMax - 1},
        {kMin + 10, -50, kMin}, {kMin, kMin, kMin}, {-5, kMax, kMax - 5},
    };
    for (const auto& k : cases) {
        Clinic c;
        c.prefs.SetInt(keys::Money, k.stored);
        c.prefs.SetInt(keys::TutorialCompleted, 1);
        c.s.Start();
        ASSERT_EQ(c.lm.money, k.stored);
        c.lm.ChangeMoney(k.change);
        EXPECT_EQ(c.lm.money, k.expected) << k.stored << " + " << k.change;
        EXPECT_EQ(c.prefs.GetInt(keys::Money), k.expected);
        EXPECT_EQ(c.label.text, std::to_string(k.expected) + "$");
    }
}

TEST(LevelManager, APositionThatIsNotANumberIsNeitherStoredNorRestored) {
    {
        Clinic c;
        c.prefs.SetFloat(keys::PlayerX, 3.5f);
        c.prefs.SetFloat(keys::PlayerZ, -7.25f);
        c.s.Start();
        c.playerObject.SetPosition({std::nanf(""), 0.0f, std::numeric_limits<float>::infinity()});
        c.lm.OnApplicationQuit();
        EXPECT_EQ(c.prefs.GetFloat(keys::PlayerX), 3.5f);
        EXPECT_EQ(c.prefs.GetFloat(keys::PlayerZ), -7.25f);
    }
    // The inner scope has closed, so this manager starts as the only one and not as a duplicate.
    Clinic restored;
    // An unusable x counts like a missing one, so the valid z is ignored too.
    restored.prefs.SetFloat(keys::PlayerX, std::numeric_limits<float>::infinity());
    restored.prefs.SetFloat(keys::PlayerZ, 2.0f);
    restored.s.Start();
    EXPECT_EQ(restored.playerObject.Position(), glm::vec3(0, 0, -5));  // the new-game spot
}

TEST(LevelManager, ChangeMoneyByZeroStillWritesRefreshesAndShakes) {
    Clinic c;
    c.s.Start();
    c.label.text = "stale";
    // Start already wrote the seeded money, so only the difference counts.
    const int writes = c.prefs.WriteCount();

    c.lm.ChangeMoney(0);

    EXPECT_EQ(c.prefs.WriteCount(), writes + 1);
    EXPECT_EQ(c.prefs.GetInt(keys::Money), 30);
    EXPECT_EQ(c.label.text, "30$");
    c.s.Frames(3);
    EXPECT_GT(c.wallet.LocalScale().x, 1.0f);
}

TEST(LevelManager, QuickChangesLeaveOneShakeAndTheLabelBackAtOne) {
    Clinic c;
    c.s.Start();
    c.lm.ChangeMoney(5);
    // Three frames land inside the 0.1 s shake, so the second change interrupts it; the wallet
    // goes 30 + 5 - 40 = -5.
    c.s.Frames(3);
    c.lm.ChangeMoney(-40);
    EXPECT_EQ(c.Routines(), 1);
    EXPECT_EQ(c.prefs.GetInt(keys::Money), -5);
    EXPECT_EQ(c.label.text, "-5$");

    float peak = 0.0f;
    for (int i = 0; i < 30; ++i) {
        c.s.Frames(1);
        peak = std::max(peak, c.wallet.LocalScale().x);
    }
    // The peak is exactly scaleIncrease: a second shake that took the half-grown label as its base
    // would overshoot it and not settle at 1.
    EXPECT_FLOAT_EQ(peak, 1.2f);
    EXPECT_EQ(c.wallet.LocalScale(), glm::vec3(1.0f));
    EXPECT_EQ(c.Routines(), 0);
}

TEST(LevelManager, UnlockWritesTheCounterBeforeSubscribersRunInOrder) {
    Clinic c;
    c.s.Start();
    c.lm.NewItemUnlocked();  // nobody listening yet: the counter still moves
    EXPECT_EQ(c.prefs.GetInt(keys::UnlockedCount), 1);

    std::vector<std::string> calls;
    // Notes the counter as each subscriber sees it, so "arrow2" proves the write came before the
    // call.
    auto seen = [&](const char* who) {
        calls.push_back(std::string(who) + std::to_string(c.prefs.GetInt(keys::UnlockedCount)));
    };
    // Both tokens are captured by reference, because each gets its value only when Subscribe
    // returns, after the lambda that uses it was made.
    int selfToken = 0;
    int lastToken = 0;
    c.lm._onNewItemUnlocked.Subscribe([&] { seen("arrow"); });
    selfToken = c.lm._onNewItemUnlocked.Subscribe([&] {
        seen("zone");
        c.lm._onNewItemUnlocked.Unsubscribe(selfToken);  // a zone leaving as it is told
    });
    c.lm._onNewItemUnlocked.Subscribe([&] {
        seen("room");
        c.lm._onNewItemUnlocked.Unsubscribe(lastToken);  // and one dropping a later subscriber
    });
    lastToken = c.lm._onNewItemUnlocked.Subscribe([&] { seen("late"); });

    c.lm.NewItemUnlocked();
    // Leaving in the middle of the call must not make "room" miss its turn, and "late" must not
    // run once it has been dropped.
    EXPECT_EQ(calls, (std::vector<std::string>{"arrow2", "zone2", "room2"}));

    calls.clear();
    c.lm.NewItemUnlocked();
    EXPECT_EQ(calls, (std::vector<std::string>{"arrow3", "room3"}));
    EXPECT_EQ(c.lm._onNewItemUnlocked.Count(), 2u);
}

TEST(LevelManager, TypeWriterWaitsTheWholeDurationAfterOneCharacter) {
    Clinic c;
    c.s.Start();
    const RoutineHandle h = c.caller.StartRoutine(c.lm.TypeWriterEffect(c.label, "!"));
    EXPECT_EQ(c.label.text, "!");
    // 1.4 s is short of the 1.5 s duration and 1.55 s is past it; the character itself shows at
    // once.
    c.s.Seconds(1.4);
    EXPECT_TRUE(c.caller.IsRunning(h));
    c.s.Seconds(0.15);
    EXPECT_FALSE(c.caller.IsRunning(h));
}

TEST(LevelManager, TypeWriterWithAnEmptyLineClearsAndEndsAtOnce) {
    Clinic c;
    c.s.Start();
    c.label.text = "old words";
    const RoutineHandle h = c.caller.StartRoutine(c.lm.TypeWriterEffect(c.label, ""));
    EXPECT_EQ(c.label.text, "");
    // The routine ends inside StartRoutine, without a single frame; there are no units to spread
    // the duration over.
    EXPECT_FALSE(c.caller.IsRunning(h));
}

TEST(LevelManager, TypeWriterCountsSixteenBitUnitsAndAppendsWholeCodePoints) {
    Clinic c;
    c.s.Start();
    // "H", "é" and a smiley beyond the basic plane: 1 + 1 + 2 units, 0.375 s each.
    const std::string line = "H\xC3\xA9\xF0\x9F\x98\x80";
    const RoutineHandle h = c.caller.StartRoutine(c.lm.TypeWriterEffect(c.label, line));
    // "H" shows at 0 s, "é" at 0.375 s and the smiley at 0.75 s. The smiley then holds for 0.75 s,
    // which ends the routine at 1.5 s.
    EXPECT_EQ(c.label.text, "H");
    c.s.Seconds(0.4);
    EXPECT_EQ(c.label.text, "H\xC3\xA9");
    c.s.Seconds(0.4);
    EXPECT_EQ(c.label.text, line);
    EXPECT_TRUE(c.caller.IsRunning(h)) << "the smiley holds for two units";
    c.s.Seconds(0.75);
    EXPECT_FALSE(c.caller.IsRunning(h));
}

TEST(LevelManager, LongLineStillTakesTheDurationAtSixtyFrames) {
    Clinic c;
    c.s.Start();
    // 200 characters are due faster than frames come; the line must not stretch past 1.5 s.
    const RoutineHandle h =
        c.caller.StartRoutine(c.lm.TypeWriterEffect(c.label, std::string(200, 'x')));
    // Each character is due after 1.5 / 200 = 0.0075 s, more than two per frame of about 0.0167 s.
    // By 1.45 s about 193 are due; one per frame would need over 3 s.
    c.s.Seconds(1.45);
    EXPECT_TRUE(c.caller.IsRunning(h));
    EXPECT_GT(c.label.text.size(), 180u);
    c.s.Seconds(0.1);
    EXPECT_EQ(c.label.text.size(), 200u);
    EXPECT_FALSE(c.caller.IsRunning(h));
}

TEST(LevelManager, PauseSavesPositionAndFlushesResumeWritesNothing) {
    Clinic c;
    c.s.Start();
    c.playerObject.SetPosition({2.5f, 0, 3.0f});
    const int flushes = c.prefs.FlushCount();

    c.s.runtime().SetPaused(true);
    EXPECT_FLOAT_EQ(c.prefs.GetFloat(keys::PlayerX), 2.5f);
    EXPECT_FLOAT_EQ(c.prefs.GetFloat(keys::PlayerZ), 3.0f);
    EXPECT_EQ(c.prefs.FlushCount(), flushes + 1);

    const int writes = c.prefs.WriteCount();
    // Moved before resuming, so a save on resume would show as extra writes and a changed x.
    c.playerObject.SetPosition({-4, 0, -4});
    c.s.runtime().SetPaused(false);
    EXPECT_EQ(c.prefs.WriteCount(), writes);
    EXPECT_EQ(c.prefs.FlushCount(), flushes + 1);
    EXPECT_FLOAT_EQ(c.prefs.GetFloat(keys::PlayerX), 2.5f);

    c.s.runtime().Quit();
    EXPECT_FLOAT_EQ(c.prefs.GetFloat(keys::PlayerX), -4.0f);
    EXPECT_FLOAT_EQ(c.prefs.GetFloat(keys::PlayerZ), -4.0f);
}

TEST(LevelManager, LevelAndTutorialEndAreWrittenAtOnce) {
    Clinic c;
    c.prefs.SetInt(keys::Level, 2);
    c.s.Start();
    c.lm.IncreaseLevel();
    EXPECT_EQ(c.lm.level, 3);
    EXPECT_EQ(c.prefs.GetInt(keys::Level), 3);

    c.lm.TutorialCompleted();
    c.lm.TutorialCompleted();  // reported twice: still one spawner
    EXPECT_EQ(c.prefs.GetInt(keys::TutorialCompleted), 1);
    EXPECT_EQ(c.Routines(), 1);
    // Only the store records the end; the field stays false and both roots stay active in the
    // running scene, for a later start to act on.
    EXPECT_FALSE(c.lm.tutorialCompleted);
    EXPECT_TRUE(c.startingMoney.ActiveSelf());
    EXPECT_TRUE(c.tutorial.ActiveSelf());
}

TEST(LevelManager, DebugKeysAddMoneyAndToggleTheSpawnerSwitch) {
    Clinic c;
    c.s.Start();
    // Each key is down for one frame, so it acts once: 30 + 50 = 80 in both the field and the
    // store.
    c.s.input().FeedKeyDown(Key::Space);
    c.s.Frames(1);
    c.s.input().FeedKeyUp(Key::Space);
    c.s.input().FeedKeyDown(Key::Keypad9);
    c.s.Frames(1);
    c.s.input().FeedKeyUp(Key::Keypad9);
    c.s.Frames(1);
    EXPECT_EQ(c.lm.money, 80);
    EXPECT_EQ(c.prefs.GetInt(keys::Money), 80);
    EXPECT_TRUE(c.lm.canAutoSpawn);
}

TEST(LevelManager, CameraFliesToTheTargetAndBackToThePlayer) {
    Clinic c;
    GameObject& rigObject = c.s.Object("Rig");
    FollowCamera& rig = c.s.Add<FollowCamera>(rigObject, [](FollowCamera& f) { f.moveSpeed = 2; });
    GameObject& camera = c.s.Object("Camera", &rigObject).Tag("MainCamera");
    c.s.Add<Camera>(camera);
    GameObject& room = c.s.Object("Room2").At({16, 0, 0});
    c.lm.cameraMoveSpeed = 9.0f;
    c.s.Start();

    const RoutineHandle h = c.caller.StartRoutine(c.lm.CameraEffect(room));
    EXPECT_EQ(rig.target, &room);
    EXPECT_FLOAT_EQ(rig.moveSpeed, 9.0f);
    // 2.05 s is just past cameraStayDuration, when the rig turns back to the player but still has
    // the flight speed. About a second later it ends at 6, not at the 2 it started with.
    c.s.Seconds(2.05);
    EXPECT_EQ(rig.target, &c.playerObject);
    EXPECT_FLOAT_EQ(rig.moveSpeed, 9.0f);
    c.s.Seconds(1.05);
    EXPECT_FLOAT_EQ(rig.moveSpeed, 6.0f);
    EXPECT_FALSE(c.caller.IsRunning(h));
}

TEST(LevelManager, ResetListDestroysEveryEntryAndEmptiesTheList) {
    Clinic c;
    GameObject& a = c.s.Object("A");
    GameObject& b = c.s.Object("B");
    c.s.Start();
    std::vector<Ref<GameObject>> list{&a, &b};
    // Taken now, since the objects are gone after the next frame; the list itself empties at once.
    const ObjectId ida = a.Id(), idb = b.Id();
    c.lm.ResetList(list);
    EXPECT_TRUE(list.empty());
    c.s.Frames(1);
    EXPECT_EQ(c.s.world().Get(ida), nullptr);
    EXPECT_EQ(c.s.world().Get(idb), nullptr);
}

TEST(LevelManager, DuplicateDestroysItselfAndLeavesTheInstance) {
    Clinic c;
    c.s.Start();
    // Stored after the first manager loaded its level, so a duplicate that reloaded the shared
    // state would turn 0 into 9.
    c.prefs.SetInt(keys::Level, 9);
    GameObject& copy = c.s.Object("SecondManagers");
    c.s.Add<LevelManager>(copy);
    c.s.Start();
    const ObjectId id = copy.Id();
    c.s.Frames(1);
    EXPECT_EQ(LevelManager::instance, &c.lm);
    EXPECT_EQ(c.s.world().Get(id), nullptr);
    EXPECT_EQ(c.lm.level, 0);
}

}  // namespace
}  // namespace cs
