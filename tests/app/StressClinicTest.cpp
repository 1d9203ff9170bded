// The clinic at four times the authored couches, run by the game alone: the crowd grows past
// the size at which steering takes levels of detail, and the clinic still works as the small one.
#include <gtest/gtest.h>

#include <map>

#include <glm/geometric.hpp>

#include "support/StressClinic.hpp"

namespace cs::test {
namespace {

TEST(StressClinic, AtFourTimesEveryCouchFillsPatientsGetTreatedPayAndNoWalkerSticks) {
    StressClinic clinic(4);
    ASSERT_EQ(clinic.Couches().size(), 24u);
    World& world = clinic.GetWorld();

    // A walker that comes no nearer its destination for this long is stuck.
    constexpr double kStuckSeconds = 5.0;
    struct Progress {
        glm::vec3 to{0.0f};
        float best = 1e9f;
        double since = 0.0;
    };
    std::map<const PatientDisplay*, Progress> progress;
    double longestStall = 0.0;
    std::size_t largestCrowd = 0;
    bool filled = false;
    const int frames = static_cast<int>(90.0 / StressClinic::kDt);
    for (int i = 0; i < frames; ++i) {
        clinic.Step();
        const double now = world.GetTime().time;
        filled = filled || clinic.AllCouchesTaken();
        for (const PatientDisplay* p : clinic.Patients()) {
            const NavAgent* a = p->agent;
            if (!a || !a->Enabled() || !a->HasPath()) {
                progress.erase(p);
                continue;
            }
            const float d = glm::distance(p->Object().Position(), a->Destination());
            Progress& g = progress.try_emplace(p, Progress{a->Destination(), d, now}).first->second;
            if (d < g.best - 0.05f || g.to != a->Destination()) g = {a->Destination(), d, now};
            longestStall = std::max(longestStall, now - g.since);
        }
        std::size_t crowd = 0;
        for (GameObject* o : world.AllObjects())
            if (o->IsLive() && !o->IsTemplate() && o->ActiveInHierarchy())
                if (const NavAgent* a = o->Get<NavAgent>(); a && a->Enabled()) ++crowd;
        largestCrowd = std::max(largestCrowd, crowd);
    }
    EXPECT_TRUE(filled);
    EXPECT_GT(largestCrowd, 16u);  // large enough for the steering's levels of detail
    EXPECT_LT(longestStall, kStuckSeconds);
    EXPECT_GE(clinic.Paid(), 6);  // treated, in line, paid at a desk
}

}  // namespace
}  // namespace cs::test
