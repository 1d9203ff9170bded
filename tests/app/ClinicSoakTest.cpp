// Ten minutes of the authored clinic with the patient stream on and nobody playing.
#include <gtest/gtest.h>

#include <algorithm>

#include "clinic/CouchDisplay.hpp"
#include "clinic/LevelManager.hpp"
#include "clinic/SaveKeys.hpp"
#include "data/ContentLibrary.hpp"
#include "patients/PatientDisplay.hpp"
#include "patients/ShopDisplay.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/services/Log.hpp"

namespace cs::test {
namespace {

TEST(ClinicSoak, TenMinutesKeepThePatientsWithinTheCouchesAndLoseNobody) {
    Log::SetQuiet(true);
    // Entries that earlier tests left in the log are dropped here, so the count of errors at the
    // end covers this run alone.
    Log::ClearRecent();
    const std::filesystem::path content = COUCHSIDE_SOURCE_DIR "/content";
    AnimatorController::SetContentRoot(content);
    std::optional<ContentLibrary> library;
    Runtime runtime(RuntimeOptions{.saveDir = {}, .seed = 7});
    // Set before the scene loads and starts: with the tutorial marked as done, the patient stream
    // runs.
    runtime.Prefs().SetInt(keys::TutorialCompleted, 1);
    library.emplace(runtime.GetWorld(), content);
    ASSERT_TRUE(library->LoadScene(content / "clinic/clinic.scene.json").error.empty());
    World& world = runtime.GetWorld();
    world.Start();
    LevelManager& lm = *LevelManager::instance;

    int most = 0;
    // 600 × 60 = 36000 steps of 1/60 s make the ten minutes. The checks inside run after each
    // step, so a breach that lasts a single frame still fails, with its frame number.
    for (int frame = 0; frame < 600 * 60; ++frame) {
        world.Step(1.0f / 60.0f);
        ASSERT_LE(lm.patientList.size(), lm.CouchesList.size()) << "frame " << frame;
        int patients = 0;
        for (GameObject* o : world.AllObjects()) {
            PatientDisplay* p = o->IsTemplate() ? nullptr : o->Get<PatientDisplay>();
            if (!p || !o->ActiveInHierarchy()) continue;
            ++patients;
            // Every live patient is somewhere: registered, or healed on its way out.
            const bool registered =
                std::find(lm.patientList.begin(), lm.patientList.end(), o) != lm.patientList.end();
            ASSERT_TRUE(registered || p->isHealed) << "frame " << frame;
            // A registered patient that has stopped waiting for a couch must already hold one.
            // Healed patients that have left the list are not held to this.
            if (registered && !p->isWaitingForCouch) {
                ASSERT_NE(p->targetCouch, nullptr);
            }
        }
        most = std::max(most, patients);
    }
    // The count takes in active patients whether registered or not. Equality therefore shows two
    // things: the stream did fill the couches, and at no frame was there an extra patient beside
    // them.
    EXPECT_EQ(most, static_cast<int>(lm.CouchesList.size()));
    // Nobody treats them: every couch ends with its patient lying there.
    for (GameObject* couch : lm.CouchesList) {
        auto* c = couch->Get<CouchDisplay>();
        ASSERT_NE(c->LyingPatient(), nullptr) << couch->Path();
    }
    EXPECT_EQ(Log::CountAtLeast(LogLevel::Error), 0u);
    // The library was declared before the runtime, so at the end of the scope it would be
    // destroyed after it. The reset releases it while its world still exists.
    library.reset();
}

}  // namespace
}  // namespace cs::test
