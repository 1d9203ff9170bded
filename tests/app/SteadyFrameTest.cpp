// The authored clinic in full play: frame code reuses its buffers, and what the clinic makes and
// frees over and over comes from pools, so steady play allocates nothing on the heap.
#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "buildout/PurchasableItem.hpp"
#include "buildout/UpgradePointDisplay.hpp"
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

// Objects, their components and lists, routine frames, collider records, scratch lists, the
// text of a template's labels and animators, sprite names, log lines and the store's keys all
// come from pools, arenas or room set aside at load, or are shared with the content once the
// clinic has run a while, so the clinic's whole business allocates nothing: patients arriving,
// lying down, being treated, paying and leaving, coins and books made and freed, routines,
// tweens, walking, physics, the UI and the store. That holds for every frame of the minute,
// also those spent shopping (paying into a zone, the upgrade panel open) and those in which the
// clinic holds more objects than it ever has (a stack carrying more books than before); both
// are counted and named in the message.
TEST(SteadyFrames, PatientsComingAndGoingAllocateNothing) {
    ClinicPlay play;
    play.Play(kWarmupSeconds);     // the clinic nearly bought out: it seldom reaches a new size
    constexpr int kFrames = 3600;  // a game minute: about a dozen patients come and go
    using Key = std::pair<std::uint32_t, std::uint32_t>;
    auto present = [] {
        std::set<Key> now;
        for (const Ref<GameObject>& p : LevelManager::instance->patientList)
            if (p) now.insert({p->Id().index, p->Id().generation});
        return now;
    };
    std::vector<const PurchasableItem*> zones;
    std::vector<const UpgradePointDisplay*> upgradePoints;
    for (const GameObject* o : play.GetWorld().AllObjects()) {
        if (const auto* z = o->Get<PurchasableItem>()) zones.push_back(z);
        if (const auto* u = o->Get<UpgradePointDisplay>()) upgradePoints.push_back(u);
    }
    ASSERT_FALSE(zones.empty());
    ASSERT_FALSE(upgradePoints.empty());
    auto shopping = [&] {
        for (const PurchasableItem* z : zones)
            if (z->isInside) return true;
        for (const UpgradePointDisplay* u : upgradePoints)
            if (u->ui && u->ui->ActiveSelf()) return true;
        return false;
    };
    std::set<Key> seen = present(), before = seen;
    std::uint64_t allocations = 0, shoppingAllocations = 0, growthAllocations = 0;
    int allocatingFrames = 0, firstAllocatingFrame = -1, shoppingFrames = 0, growthFrames = 0,
        arrivals = 0, departures = 0, madeOrFreed = 0;
    bool wasShopping = shopping();
    std::size_t peak = play.GetWorld().ObjectCount();
    for (int i = 0; i < kFrames; ++i) {
        const FrameRecord r = play.StepRecorded();
        const bool isShopping = shopping();
        const std::set<Key> now = present();
        const bool grew = r.objectsHigh > peak;
        peak = std::max(peak, r.objectsHigh);
        for (const Key& k : now) arrivals += before.count(k) == 0 ? 1 : 0;
        for (const Key& k : before) departures += now.count(k) == 0 ? 1 : 0;
        madeOrFreed += r.madeOrFreed ? 1 : 0;
        if (grew) {
            ++growthFrames;
            growthAllocations += r.allocations;
        } else if (wasShopping || isShopping) {
            ++shoppingFrames;
            shoppingAllocations += r.allocations;
        }
        if (r.allocations != 0) {
            allocations += r.allocations;
            ++allocatingFrames;
            if (firstAllocatingFrame < 0) firstAllocatingFrame = i;
        }
        seen.insert(now.begin(), now.end());
        before = now;
        wasShopping = isShopping;
    }
    // The minute held the business the claim is about.
    EXPECT_GE(arrivals, 4);
    EXPECT_GE(departures, 4);
    EXPECT_GT(madeOrFreed, 40);
    EXPECT_LT(shoppingFrames, kFrames / 2);
    EXPECT_LT(growthFrames, kFrames / 20);
    EXPECT_EQ(allocations, 0u) << allocatingFrames << " frames allocated, the first of them "
                               << "frame " << firstAllocatingFrame << " of " << kFrames << "; "
                               << shoppingAllocations << " allocations in " << shoppingFrames
                               << " shopping frames, " << growthAllocations << " in "
                               << growthFrames << " frames of new object highs (" << seen.size()
                               << " patients, " << arrivals << " arrived, " << departures
                               << " left; trace them with clinic_bench --trace-allocations)";
    RecordProperty("shopping_frames", shoppingFrames);
    RecordProperty("growth_frames", growthFrames);
}

}  // namespace
}  // namespace cs::test
