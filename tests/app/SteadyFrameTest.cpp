// The authored clinic in full play: frame code reuses its buffers, so nine frames in ten (and
// more) allocate nothing on the heap. What still allocates is an event's own: a coin, a book or
// a patient made, a routine started, a line of dialog typed out.
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "clinic/LevelManager.hpp"
#include "support/ClinicPlay.hpp"

namespace cs::test {
namespace {

TEST(SteadyFrames, NineFramesInTenAllocateNothing) {
    ClinicPlay play;
    play.Play(240.0);  // the tutorial done and the clinic busy
    constexpr int kFrames = 1200;
    int clean = 0;
    for (int i = 0; i < kFrames; ++i) clean += play.StepRecorded().allocations == 0 ? 1 : 0;
    EXPECT_GE(clean, kFrames * 9 / 10);
    EXPECT_TRUE(play.Bot().Bot().TutorialDone());
}

// Objects, their components and lists, routine frames, collider records and scratch lists all
// come from pools once the clinic has run a while, so what the clinic does over and over (coins
// and books made and freed, routines, tweens, walking, physics, the UI, the store) allocates
// nothing. What is left is a patient's own: the components of a new patient take copies of
// their content (animator parameters, sprites, lines of dialogue) as it arrives, sits and pays.
TEST(SteadyFrames, OnlyAPatientsOwnContentAllocates) {
    ClinicPlay play;
    play.Play(240.0);
    constexpr int kFrames = 3600;  // a game minute: about a dozen patients come and go
    constexpr std::uint64_t kPerPatient = 12;
    using Key = std::pair<std::uint32_t, std::uint32_t>;
    auto present = [] {
        std::set<Key> now;
        for (const Ref<GameObject>& p : LevelManager::instance->patientList)
            if (p) now.insert({p->Id().index, p->Id().generation});
        return now;
    };
    std::set<Key> seen = present(), before = seen;
    std::uint64_t allocations = 0;
    int coinsAndBooks = 0, coinsAndBooksAllocating = 0;
    for (int i = 0; i < kFrames; ++i) {
        const FrameRecord r = play.StepRecorded();
        allocations += r.allocations;
        const std::set<Key> now = present();
        // Objects made or freed while no patient came or went: coins, books, effects.
        if (r.madeOrFreed && now == before) {
            ++coinsAndBooks;
            coinsAndBooksAllocating += r.allocations != 0 ? 1 : 0;
        }
        seen.insert(now.begin(), now.end());
        before = now;
    }
    EXPECT_GT(coinsAndBooks, 40);  // they kept coming
    // Nearly all of them allocate nothing; a few coincide with a patient's own moment.
    EXPECT_LE(coinsAndBooksAllocating, coinsAndBooks / 10) << "of " << coinsAndBooks;
    ASSERT_GT(seen.size(), 4u);
    EXPECT_LE(allocations, kPerPatient * seen.size()) << seen.size() << " patients";
}

}  // namespace
}  // namespace cs::test
