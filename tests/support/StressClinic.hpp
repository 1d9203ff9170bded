#pragma once
// The authored clinic, fully built and many times over: both rooms open, every zone bought, a
// cashier at each desk and the staff hired, then `scale` times the authored couches (the copies
// in a hall opened north of the two rooms) with patients arriving `scale` times as often, so the
// couches fill in the same game time at every scale. The staff stays the authored three: the two
// desks take one payment at a time, and more assistants would only pile the healed up in their
// lines. The game's own systems run it all (navigation, physics, patients, assistants, desks);
// nobody plays.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/GameTypes.hpp"
#include "buildout/PurchasableItem.hpp"
#include "buildout/RoomDisplay.hpp"
#include "clinic/CouchDisplay.hpp"
#include "clinic/LevelManager.hpp"
#include "clinic/SaveKeys.hpp"
#include "data/ContentLibrary.hpp"
#include "patients/PatientDisplay.hpp"
#include "patients/ShopDisplay.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/nav/NavAgent.hpp"
#include "platform/nav/NavSystem.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/prefs/PrefsStore.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/Log.hpp"
#include "therapists/AssistanDisplay.hpp"

namespace cs::test {

class StressClinic {
public:
    static constexpr float kDt = 1.0f / 60.0f;
    static constexpr float kCouchSpacingX = 4.0f;
    static constexpr float kCouchSpacingZ = 3.5f;
    static constexpr float kRoomsMiddleX = 8.0f;  // the wall between the two rooms

    explicit StressClinic(int scale, std::uint64_t seed = 5)
        : scale_(std::max(scale, 1)), runtime_(RuntimeOptions{.saveDir = {}, .seed = seed}) {
        static const bool registered = (RegisterGameTypes(), true);
        (void)registered;
        Log::SetQuiet(true);
        World& world = runtime_.GetWorld();
        PrefsStore& prefs = runtime_.Prefs();
        // Past the tutorial, with a cashier at the desks and every assistant hired.
        prefs.SetInt(keys::TutorialCompleted, 1);
        prefs.SetInt(keys::HaveCashier, 1);
        for (int i = 0; i < 3; ++i) prefs.SetInt(keys::AssistantUnlocked(i), 1);
        const std::filesystem::path content = COUCHSIDE_SOURCE_DIR "/content";
        AnimatorController::SetContentRoot(content);
        library_.emplace(world, content);
        const LoadResult loaded = library_->LoadScene(content / "clinic/clinic.scene.json");
        if (!loaded) Fail("clinic: " + loaded.error);
        world.Start();
        world.SetMaxFixedStepsPerFrame(0);  // as the headless game runs
        lm_ = LevelManager::instance;
        if (!lm_) Fail("no level manager");
        BuyEverything();
        for (AssistanDisplay* a : lm_->AssistantsList)
            if (a) a->Object().SetActive(true);
        if (scale_ > 1) Grow();
        lm_->SpawnPatientDelay /= static_cast<float>(scale_);
        world.Service<NavSystem>().RebuildNow();
        world.AddSystem(exits_);
    }
    ~StressClinic() { runtime_.GetWorld().RemoveSystem(exits_); }
    StressClinic(const StressClinic&) = delete;
    StressClinic& operator=(const StressClinic&) = delete;

    World& GetWorld() { return runtime_.GetWorld(); }
    int Scale() const { return scale_; }
    void Step() { runtime_.GetWorld().Step(kDt); }

    std::vector<CouchDisplay*> Couches() const {
        std::vector<CouchDisplay*> out;
        for (GameObject* o : lm_->CouchesList)
            if (o)
                if (CouchDisplay* c = o->Get<CouchDisplay>()) out.push_back(c);
        return out;
    }
    /// Every couch is held by a patient (walking to it, lying on it or being treated).
    bool AllCouchesTaken() const {
        const std::vector<CouchDisplay*> couches = Couches();
        return std::none_of(couches.begin(), couches.end(),
                            [](const CouchDisplay* c) { return c->isEmpty; });
    }
    std::vector<PatientDisplay*> Patients() const {
        std::vector<PatientDisplay*> out;
        for (GameObject* o : GetWorldConst().AllObjects())
            if (o->IsLive() && o->ActiveInHierarchy() && !o->IsTemplate())
                if (PatientDisplay* p = o->Get<PatientDisplay>()) out.push_back(p);
        return out;
    }
    /// Patients who have paid at a desk so far (each pays once and walks out).
    int Paid() const {
        int paid = 0;
        for (const PatientDisplay* p : Patients()) paid += p->isGaveMoney ? 1 : 0;
        return paid + exits_.healed;
    }
    LevelManager& Level() const { return *lm_; }

private:
    [[noreturn]] static void Fail(const std::string& why) {
        std::fprintf(stderr, "stress clinic: %s\n", why.c_str());
        std::abort();
    }
    const World& GetWorldConst() const { return const_cast<Runtime&>(runtime_).GetWorld(); }

    // Every purchase zone bought, the room first: its own zones come to life with it.
    void BuyEverything() {
        World& world = runtime_.GetWorld();
        for (int pass = 0; pass < 3; ++pass)
            for (GameObject* o : world.AllObjects()) {
                if (!o->IsLive() || o->IsTemplate() || !o->ActiveInHierarchy()) continue;
                PurchasableItem* zone = o->Get<PurchasableItem>();
                if (!zone || zone->isPurchased) continue;
                if (pass == 0 && !zone->RoomDisplay) continue;
                zone->isPurchased = true;
                zone->Purchase();
            }
    }

    // The copies: a floor north of both rooms with their north walls gone, and couches in rows
    // on it (each belonging to the room it stands in front of, so its patients use that room's
    // shelves and desk).
    void Grow() {
        World& world = runtime_.GetWorld();
        GameObject* room0 = world.FindByPath("Room0");
        GameObject* room1 = world.FindByPath("Room1");
        GameObject* couch = world.FindByPath("Room0/CouchB");
        GameObject* north = world.FindByPath("Room0/Walls/North");
        const BoxCollider* northBox = north ? north->Get<BoxCollider>() : nullptr;
        if (!room0 || !room1 || !couch || !northBox) Fail("authored clinic changed shape");
        // The hall starts where the rooms end: the inner face of their north walls.
        const float hallStart = north->Position().z - northBox->size.z * 0.5f;
        const int authoredCouches = static_cast<int>(Couches().size());
        const int extra = authoredCouches * (scale_ - 1);
        const int columns = std::max(8, static_cast<int>(std::ceil(std::sqrt(extra))));
        const int rows = (extra + columns - 1) / columns;
        const float width = static_cast<float>(columns) * kCouchSpacingX + 4.0f;
        const float depth = static_cast<float>(rows) * kCouchSpacingZ + 4.0f;

        for (const char* wall : {"Room0/Walls/North", "Room1/Walls/North"})
            if (GameObject* w = world.FindByPath(wall)) w->SetActive(false);
        GameObject& hall = world.CreateObject("StressHall");
        const glm::vec3 size(width, 0.2f, depth + 0.4f);
        hall.SetLocalPosition({kRoomsMiddleX, 0.0f, hallStart - 0.2f + size.z * 0.5f});
        NavSurface& floor = hall.Add<NavSurface>();
        floor.size = size;
        floor.center = {0.0f, -0.1f, 0.0f};
        BoxCollider& ground = hall.Add<BoxCollider>();
        ground.size = size;
        ground.center = floor.center;
        world.MarkTemplate(hall);
        world.Instantiate(hall, room0);

        for (int i = 0; i < extra; ++i) {
            const int col = i % columns, row = i / columns;
            const float x =
                kRoomsMiddleX +
                (static_cast<float>(col) - static_cast<float>(columns - 1) * 0.5f) * kCouchSpacingX;
            const float z = hallStart + 3.0f + static_cast<float>(row) * kCouchSpacingZ;
            world.Instantiate(*couch, {x, 0.0f, z}, glm::quat(1, 0, 0, 0),
                              x < kRoomsMiddleX ? room0 : room1);
        }
    }

    // Healed patients who went out through a gate (and were destroyed there).
    struct Exits final : WorldSystem {
        int healed = 0;
        void OnObjectDestroyed(GameObject& o) override {
            if (const PatientDisplay* p = o.Get<PatientDisplay>(); p && p->isHealed) ++healed;
        }
    };

    int scale_;
    Exits exits_;
    LevelManager* lm_ = nullptr;
    // The library goes last: components point at the assets it owns.
    std::optional<ContentLibrary> library_;
    Runtime runtime_;
};

}  // namespace cs::test
