/*
 * Drives float tweens through TweenSystem::Advance and compares the order and values of their
 * setter calls as text. StartAll gives each tween its Row as context; Log appends to the Board the
 * rows share and may then, once, kill, re-ease or start a tween from inside the running pass. The
 * tweens hold raw pointers to their rows, so a row must stay alive and in place for as long as its
 * tween can still call its setter.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/tween/TweenSystem.hpp"
#include "support/SceneBuilder.hpp"

namespace cs::test {
namespace {

// Float tweens whose setters log "id=value" and may act on the other tweens once.
struct Row;
// A setter receives only its own Row; through the Board it reaches the system, the owner and the
// other rows.
struct Board {
    TweenSystem* tweens = nullptr;
    GameObject* owner = nullptr;
    std::vector<Row>* rows = nullptr;
    std::string log;
};

enum class Act { None, Kill, Linear, InQuad, StartOne };

struct Row {
    Board* board = nullptr;
    int id = 0;
    TweenRef ref;
    Act act = Act::None;
    int other = -1;
    bool acted = false;
    float started = -1.0f;  // value of the tween a StartOne started
    TweenRef startedRef;
};

void Started(void* context, float value) {
    *static_cast<float*>(context) = value;
}

// The value is logged before the act, so a tween that kills itself still shows up in that frame's
// text.
void Log(void* context, float value) {
    Row& r = *static_cast<Row*>(context);
    Board& b = *r.board;
    char text[32];
    std::snprintf(text, sizeof text, "%s%d=%.4g", b.log.empty() ? "" : " ", r.id, value);
    b.log += text;
    if (r.act == Act::None || r.acted) return;
    // One act per row: the second frame then shows what the act left behind, not a repeat of it.
    r.acted = true;
    // Looked up for StartOne too, which does not use it, so that case still needs a valid index
    // and passes 0. The default of -1 fits only Act::None.
    Row& other = (*b.rows)[static_cast<std::size_t>(r.other)];
    switch (r.act) {
        case Act::Kill:
            other.ref.Kill();
            break;
        case Act::Linear:
            other.ref.SetEase(Ease::Linear);
            break;
        case Act::InQuad:
            other.ref.SetEase(Ease::InQuad);
            break;
        case Act::StartOne:
            r.startedRef = b.tweens->Float(*b.owner, 0.0f, 1.0f, 1.0f, &Started, &r.started);
            break;
        case Act::None:
            break;
    }
}

// owner and tweens are read out of s, so s has to be declared first.
struct TweenAdvance : ::testing::Test {
    SceneBuilder s;
    GameObject* owner = &s.Object("Owner").Get();
    TweenSystem& tweens = s.world().Tweens();
    std::vector<Row> rows = std::vector<Row>(4);
    Board board{&tweens, owner, &rows, {}};

    // All rows run 0 to 1 over one second on the default ease, so a step of 0.25 logs 1 - 0.75 *
    // 0.75 = 0.4375.
    void StartAll() {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rows[i].board = &board;
            rows[i].id = static_cast<int>(i);
            rows[i].ref = tweens.Float(*owner, 0.0f, 1.0f, 1.0f, &Log, &rows[i]);
        }
    }
    std::string Advance(float dt) {
        board.log.clear();
        tweens.Advance(dt);
        return board.log;
    }
};

// OutQuad at a quarter is 0.4375 and at a half 0.75; InQuad at a half 0.25.
TEST_F(TweenAdvance, ASetterActingOnTweensAheadOrBehindItTakesEffectAtTheirTurn) {
    // Tween 2 is still to come when tween 1 acts, so Linear shows at once as 0.25. Tween 0 has
    // already logged 0.4375, so InQuad shows only in the second frame, as 0.5 * 0.5 = 0.25.
    struct Case {
        const char* name;
        Act act;
        int other;
        const char* first;  // the frame the setter of tween 1 acts in
        const char* second;
    } cases[] = {
        {"kill one ahead", Act::Kill, 2, "0=0.4375 1=0.4375 3=0.4375", "0=0.75 1=0.75 3=0.75"},
        {"kill one behind", Act::Kill, 0, "0=0.4375 1=0.4375 2=0.4375 3=0.4375",
         "1=0.75 2=0.75 3=0.75"},
        {"kill itself", Act::Kill, 1, "0=0.4375 1=0.4375 2=0.4375 3=0.4375",
         "0=0.75 2=0.75 3=0.75"},
        {"ease one ahead", Act::Linear, 2, "0=0.4375 1=0.4375 2=0.25 3=0.4375",
         "0=0.75 1=0.75 2=0.5 3=0.75"},
        {"ease one behind", Act::InQuad, 0, "0=0.4375 1=0.4375 2=0.4375 3=0.4375",
         "0=0.25 1=0.75 2=0.75 3=0.75"},
        {"start one", Act::StartOne, 0, "0=0.4375 1=0.4375 2=0.4375 3=0.4375",
         "0=0.75 1=0.75 2=0.75 3=0.75"},
    };
    for (const Case& c : cases) {
        rows = std::vector<Row>(4);
        StartAll();
        rows[1].act = c.act;
        rows[1].other = c.other;
        EXPECT_EQ(Advance(0.25f), c.first) << c.name;
        EXPECT_EQ(Advance(0.25f), c.second) << c.name;
        const bool killed = c.act == Act::Kill;
        EXPECT_EQ(tweens.ActiveCount(), killed ? 3u : (c.act == Act::StartOne ? 5u : 4u));
        if (killed) {
            EXPECT_FALSE(rows[static_cast<std::size_t>(c.other)].ref.IsActive());
        }
        // The tween started by a setter waits a frame, then keeps its own clock.
        if (c.act == Act::StartOne) {
            // Had it also run in the frame that started it, it would be at half its length here
            // and read 0.75.
            EXPECT_FLOAT_EQ(rows[1].started, 0.4375f) << c.name;
        }
        for (Row& r : rows) {
            r.ref.Kill();
            r.startedRef.Kill();
        }
        tweens.Advance(0.0f);
        // Stops the test on failure, because the next case replaces the rows that a leftover tween
        // would still point into.
        ASSERT_EQ(tweens.ActiveCount(), 0u);
    }
}

TEST_F(TweenAdvance, KillingBetweenFramesAndReusingTheSlotKeepsEveryTweenOnItsOwnClock) {
    StartAll();
    Advance(0.25f);
    rows[1].ref.Kill();
    Row late;
    late.board = &board;
    late.id = 9;
    late.ref = tweens.Float(*owner, 0.0f, 2.0f, 0.5f, &Log, &late);  // takes the freed slot
    // Both refs name the same slot, yet the old one reads inactive: the index alone does not
    // identify a tween.
    EXPECT_EQ(late.ref.handle.index, rows[1].ref.handle.index);
    EXPECT_FALSE(rows[1].ref.IsActive());
    // The late tween is halfway through its 0.5 seconds, so it logs 0.75 * 2 = 1.5. It comes last
    // although it sits in slot 1: setters run in the order the tweens started, not by slot.
    EXPECT_EQ(Advance(0.25f), "0=0.75 2=0.75 3=0.75 9=1.5");
    rows[0].ref.Kill();
    EXPECT_EQ(Advance(0.25f), "2=0.9375 3=0.9375 9=2");  // the late one ends on its value
    EXPECT_FALSE(late.ref.IsActive());
    EXPECT_EQ(Advance(0.25f), "2=1 3=1");
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

// The exact comparison works because the last step hands over the end value itself. The kill then
// falls in the very step that completes the tween.
void KillSelfAtTheEnd(void* context, float value) {
    if (value == 1.0f) static_cast<Row*>(context)->ref.Kill();
}

TEST_F(TweenAdvance, ASetterKillingItsTweenOnTheLastStepEndsItOnceOnEitherPath) {
    for (const Ease ease : {Ease::OutQuad, Ease::Linear, Ease::InQuad}) {
        Row r;
        r.ref = tweens.Float(*owner, 0.0f, 1.0f, 0.5f, &KillSelfAtTheEnd, &r).SetEase(ease);
        tweens.Advance(0.25f);
        tweens.Advance(0.25f);
        EXPECT_EQ(tweens.ActiveCount(), 0u) << EaseName(ease);
        // Its slot was freed once: two new tweens get two slots.
        const TweenRef a = tweens.Float(*owner, 0.0f, 1.0f, 1.0f, &Started, &r.started);
        const TweenRef b = tweens.Float(*owner, 0.0f, 1.0f, 1.0f, &Started, &r.started);
        EXPECT_NE(a.handle.index, b.handle.index) << EaseName(ease);
        a.Kill();
        b.Kill();
    }
}

TEST_F(TweenAdvance, ATweenWithoutLengthEndsOnItsValueInTheFirstFrame) {
    for (const float duration : {0.0f, -1.0f}) {
        Row r;
        r.board = &board;
        r.ref = tweens.Float(*owner, 3.0f, 5.0f, duration, &Log, &r);
        // Even a step of zero delivers the end value, and the start value 3 is never logged.
        EXPECT_EQ(Advance(0.0f), "0=5") << duration;
        EXPECT_FALSE(r.ref.IsActive());
    }
}

TEST_F(TweenAdvance, OnlyTheTweensOfADestroyedTargetEnd) {
    GameObject& doomed = s.Object("Doomed");
    StartAll();
    Row r;
    r.board = &board;
    r.id = 7;
    // Between the owner's tweens, so the target changes twice along the way.
    const TweenRef onDoomed = tweens.Float(doomed, 0.0f, 1.0f, 1.0f, &Log, &r);
    Row last;
    last.board = &board;
    last.id = 8;
    tweens.Float(*owner, 0.0f, 1.0f, 1.0f, &Log, &last);
    // Destroyed before the first step, so id 7 never logs. Of the six tweens started, the four
    // rows and the last one remain.
    s.world().Destroy(doomed);
    EXPECT_EQ(Advance(0.25f), "0=0.4375 1=0.4375 2=0.4375 3=0.4375 8=0.4375");
    EXPECT_FALSE(onDoomed.IsActive());
    EXPECT_EQ(tweens.ActiveCount(), 5u);
}

}  // namespace
}  // namespace cs::test
