// The authored clinic played for hours by a simple driver that steers the player with a finger
// (fetch the book a waiting patient needs, treat, take the payments, pick up the coins), with
// the game's invariants checked every game second. CI runs ten game minutes; set
// COUCHSIDE_SOAK_SECONDS for longer runs (28800 for eight hours).
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "PatientInvariants.hpp"
#include "buildout/BookShelfDisplay.hpp"
#include "clinic/CouchDisplay.hpp"
#include "clinic/LevelManager.hpp"
#include "clinic/SaveKeys.hpp"
#include "data/ContentLibrary.hpp"
#include "patients/PatientDisplay.hpp"
#include "patients/ShopDisplay.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/input/Input.hpp"
#include "platform/nav/NavAgent.hpp"
#include "platform/nav/NavSystem.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/services/Log.hpp"
#include "therapists/PlayerDisplay.hpp"

namespace cs::test {
namespace {

constexpr float kDt = 1.0f / 60.0f;
const glm::vec2 kFingerHome{270.0f, 480.0f};

// Objects that come and go with play. Coins lie until picked up, so they are counted apart;
// patients that left and the books read to them are destroyed, so what is kept inactive is
// the authored scene's hidden parts (locked rooms, unhired assistants, unused body models).
struct Census {
    std::size_t live = 0, kept = 0;
};
Census Count(World& world, std::size_t coins) {
    Census c;
    for (GameObject* o : world.AllObjects())
        if (!o->IsTemplate()) ++(o->ActiveInHierarchy() ? c.live : c.kept);
    c.live -= std::min(c.live, coins);
    return c;
}

long ResidentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Bytes the allocator has handed out and not had back, small blocks and mapped ones: unlike
// resident memory, it does not depend on when freed pages go back to the system. (Under a
// sanitizer's allocator it reads only what bypasses it.)
long HeapKilobytes() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long>((m.uordblks + m.hblkhd) / 1024);
}

float Flat(glm::vec3 a, glm::vec3 b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

// Steers the player towards the next useful place by holding a finger off-centre. The way
// round walls and furniture comes from the walkable mesh: the shortest path from the player's
// feet to the target, whose next corner the player heads for. (A path query, not an agent: the
// player's own body is in the crowd and would push an agent started at its feet away.)
class Driver {
public:
    Driver(World& world, LevelManager& lm) : world_(world), lm_(lm) {}

    std::optional<glm::vec3> LastTarget() const { return lastTarget_; }
    std::size_t Unreachable() const { return unreachable_.size(); }

    void Step() {
        PlayerDisplay& player = *lm_.player;
        const glm::vec3 at = player.Object().Position();
        const std::optional<glm::vec3> target = Target(player);
        Input& input = world_.Service<Input>();
        // Sitting for a treatment: lift the finger, as a player would, and press afresh after.
        // Close to a target that furniture keeps it from reaching (a couch, a shelf): stand and
        // let the trigger do its work, as a player would.
        const bool blockedClose = target && Flat(*target, at) < 1.6f && sinceProgress_ > 1.0f;
        if (!target || Flat(*target, at) < 0.3f || player.isStopping || blockedClose) {
            if (held_) input.FeedPointerUp();
            held_ = false;
            return;
        }
        // Follow the path's next corner; the path is asked for again when the target moves and
        // every half second from where the player has got to.
        const float distance = Flat(*target, at);
        if (distance < best_ - 0.2f) {
            best_ = distance;
            sinceProgress_ = 0.0f;
        }
        sinceProgress_ += kDt;
        sincePath_ += kDt;
        if (Flat(*target, sentTo_) > 0.3f || sincePath_ > 0.5f) {
            path_ = world_.Service<NavSystem>().FindPath(at, *target);
            sentTo_ = *target;
            sincePath_ = 0.0f;
        }
        while (!path_.empty() && Flat(path_.front(), at) < 0.3f) path_.erase(path_.begin());
        const glm::vec3 follow = path_.empty() ? *target : path_.front();
        glm::vec3 d = follow - at;
        d.y = 0.0f;
        if (glm::length(d) < 1e-3f) return;
        d = glm::normalize(d);
        if (sinceProgress_ > 10.0f) {
            // Back off first, then sideways, turn about.
            d = sinceProgress_ < 11.0f
                    ? -d
                    : glm::vec3(-d.z, 0.0f, d.x) * (sidestep_ % 2 == 0 ? 1.0f : -1.0f);
            if (sinceProgress_ > 12.5f) {
                sinceProgress_ = 0.0f;
                best_ = 1e9f;
                ++sidestep_;
            }
        }
        // The walk turns the screen delta by the camera's heading; undo that.
        const GameObject* camera = world_.MainCamera();
        const float yaw = glm::radians(camera ? camera->Euler().y : 0.0f);
        const glm::vec2 screen{d.x * std::cos(yaw) - d.z * std::sin(yaw),
                               d.x * std::sin(yaw) + d.z * std::cos(yaw)};
        // The press point is where the finger lands; the walk follows the drag from it, so the
        // finger lands in one frame and drags from the next.
        if (!held_) {
            input.FeedPointerDown(kFingerHome);
            held_ = true;
            return;
        }
        input.FeedPointerMove(kFingerHome + 120.0f * screen);
    }

private:
    std::optional<glm::vec3> Target(PlayerDisplay& player) {
        const glm::vec3 at = player.Object().Position();
        std::optional<glm::vec3> best;
        // A coin the player has chased for half a minute lies out of reach: leave it.
        const GameObject* coin = nullptr;
        for (GameObject* o : world_.AllObjects())
            if (!o->IsTemplate() && o->ActiveInHierarchy() && o->Tag() == "Money" &&
                !unreachable_.contains(Key(o->Id())) &&
                (!best || Flat(o->Position(), at) < Flat(*best, at))) {
                best = o->Position();
                coin = o;
            }
        if (coin) {
            chase_ = Key(coin->Id()) == chased_ ? chase_ + kDt : 0.0f;
            chased_ = Key(coin->Id());
            if (chase_ > 30.0f) unreachable_.insert(chased_);
            return Retarget(*best);
        }
        // Patients waiting to pay come before the next book.
        if (lm_.shop && !lm_.shop->WaitingPatientsList.empty() && player.pickedUpBooks.empty())
            return Retarget(lm_.shop->Object().Position());
        // A couch whose patient waits for a book: bring it, or fetch it first.
        for (GameObject* couchObject : lm_.CouchesList) {
            const CouchDisplay* couch = couchObject->Get<CouchDisplay>();
            const PatientDisplay* patient = couch ? couch->LyingPatient() : nullptr;
            if (!patient || !couch->waitingBook || couch->isHaveTherapsyt) continue;
            if (player.Stack().Carries(patient->SicknessObject))
                return Retarget(couchObject->Position());
            for (GameObject* o : world_.AllObjects()) {
                const BookShelfDisplay* shelf =
                    o->IsTemplate() ? nullptr : o->Get<BookShelfDisplay>();
                if (shelf && o->ActiveInHierarchy() && shelf->sickType == patient->SicknessObject)
                    return Retarget(o->Position());
            }
        }
        if (lm_.shop) return Retarget(lm_.shop->Object().Position());
        return std::nullopt;
    }

    std::optional<glm::vec3> Retarget(glm::vec3 p) {
        if (Flat(p, lastTarget_) > 0.5f) {
            best_ = 1e9f;
            sinceProgress_ = 0.0f;
        }
        lastTarget_ = p;
        return p;
    }

    World& world_;
    LevelManager& lm_;
    std::vector<glm::vec3> path_;
    float sincePath_ = 0.0f;
    std::set<std::uint64_t> unreachable_;
    std::uint64_t chased_ = 0;
    float chase_ = 0.0f;
    glm::vec3 sentTo_{1e9f};
    bool held_ = false;
    glm::vec3 lastTarget_{1e9f};
    float best_ = 1e9f;
    float sinceProgress_ = 0.0f;
    int sidestep_ = 0;
};

// One character's last move, to find one that stands still while it should walk.
struct Motion {
    glm::vec3 last{0.0f};
    double stillSince = 0.0;
};

TEST(ClinicSoak, PlayedForHoursEveryInvariantHoldsEachSecond) {
    const char* env = std::getenv("COUCHSIDE_SOAK_SECONDS");
    const double seconds = env ? std::atof(env) : 600.0;
    Log::SetQuiet(true);
    Log::ClearRecent();
    const std::filesystem::path content = COUCHSIDE_SOURCE_DIR "/content";
    AnimatorController::SetContentRoot(content);
    std::optional<ContentLibrary> library;
    Runtime runtime(RuntimeOptions{.saveDir = {}, .seed = 11});
    runtime.Prefs().SetInt(keys::TutorialCompleted, 1);
    library.emplace(runtime.GetWorld(), content);
    ASSERT_EQ(library->LoadScene(content / "clinic/clinic.scene.json").error, "");
    World& world = runtime.GetWorld();
    world.Start();
    LevelManager& lm = *LevelManager::instance;
    ASSERT_NE(lm.player, nullptr);
    Driver driver(world, lm);

    // The wallet's ledger: every rise is coins picked up, every fall is spending.
    const int start = lm.money;
    long long collected = 0, spent = 0;
    int lastMoney = lm.money;
    std::set<std::uint64_t> coins;
    std::vector<const GameObject*> coinPlaces;
    int picked = 0;
    PatientInvariants patients;
    struct Walker {
        ObjectId id;
        const NavAgent* agent = nullptr;
        float apart = 1e9f;  // from the therapist, the frame before
    };
    std::vector<Walker> walkers;  // the patients, gathered each second
    int walkedInto = 0;           // frames a patient walked into the therapist
    std::map<std::uint64_t, Motion> motion;
    std::size_t objectsAfterWarmUp = 0, keptAfterWarmUp = 0;
    long memoryAfterWarmUp = 0, heapAfterWarmUp = 0;
    const int frames = static_cast<int>(seconds / kDt);
    for (int frame = 1; frame <= frames; ++frame) {
        driver.Step();
        world.Step(kDt);
        // Coins that vanished were picked up; each pays the coin value once. Followed every
        // frame: at the desk a coin can come and go within a second.
        // Coins lie under the desks' money slots and the starting pile: only those subtrees
        // are walked each frame (the whole world, which only grows, once a second).
        std::set<std::uint64_t> live;
        const auto gather = [&](const auto& self, const GameObject& o) -> void {
            if (!o.IsDestroyed() && o.Tag() == "Money") live.insert(Key(o.Id()));
            for (const GameObject* child : o.Children()) self(self, *child);
        };
        if (frame % 60 == 0) {
            coinPlaces.clear();
            walkers.clear();
            if (lm.startingMoney) coinPlaces.push_back(lm.startingMoney);
            for (GameObject* o : world.AllObjects()) {
                if (o->IsTemplate()) continue;
                if (o->ActiveInHierarchy() && o->CompareTag("Patient"))
                    if (const NavAgent* agent = o->Get<NavAgent>())
                        walkers.push_back(
                            {o->Id(), agent, Flat(o->Position(), lm.player->Object().Position())});
                if (const ShopDisplay* shop = o->Get<ShopDisplay>())
                    coinPlaces.insert(coinPlaces.end(), shop->MoneyPositions.begin(),
                                      shop->MoneyPositions.end());
                if (!o->IsDestroyed() && o->Tag() == "Money") live.insert(Key(o->Id()));
            }
        }
        for (const GameObject* place : coinPlaces) gather(gather, *place);
        // Patients walk round the therapist, unless it stands where they are going: one that
        // comes within 0.5 m (its body and the therapist's are 0.35 m each) walked into it.
        const glm::vec3 therapist = lm.player->Object().Position();
        for (Walker& walker : walkers) {
            const GameObject* o = world.Get(walker.id);
            const NavAgent* agent = walker.agent;
            const float apart = o ? Flat(o->Position(), therapist) : 1e9f;
            if (o && o->ActiveInHierarchy() && agent->Enabled() && agent->HasPath() &&
                Flat(agent->Destination(), therapist) >= 1.0f && apart < 0.5f &&
                apart < walker.apart)
                ++walkedInto;
            walker.apart = apart;
        }
        for (std::uint64_t id : coins) picked += live.contains(id) ? 0 : 1;
        coins = std::move(live);
        if (frame % 60 != 0) continue;
        const double now = world.GetTime().time;
        SCOPED_TRACE("at " + std::to_string(now) + " s");

        const int change = lm.money - lastMoney;
        lastMoney = lm.money;
        if (change >= 0) {
            ASSERT_EQ(change, picked * lm.dollarAmount) << "money that no coin brought";
            collected += change;
        } else {
            ASSERT_EQ(picked, 0) << "coins picked up in a second that only spent";
            spent -= change;
        }
        picked = 0;
        ASSERT_EQ(lm.money, start + collected - spent);
        ASSERT_GE(lm.money, 0);

        ASSERT_NO_FATAL_FAILURE(patients.Check(world, lm));

        // Nobody who means to walk stands still for a minute. Only what is live now is kept
        // track of: each visit brings new objects, and hours of them must cost no memory.
        std::map<std::uint64_t, Motion> moved;
        for (GameObject* o : world.AllObjects()) {
            if (o->IsTemplate() || !o->ActiveInHierarchy()) continue;
            const NavAgent* agent = o->Get<NavAgent>();
            // Standing at its spot (in the payment line, say) is waiting, not being stuck.
            const bool walking =
                agent && agent->HasPath() && Flat(o->Position(), agent->Destination()) > 1.0f;
            const bool steered = o == &lm.player->Object() &&
                                 world.Service<Input>().PointerHeld() && !lm.player->isStopping;
            const auto seen = motion.find(Key(o->Id()));
            Motion& m = moved[Key(o->Id())] = seen == motion.end() ? Motion{} : seen->second;
            if (!(walking || steered) || Flat(o->Position(), m.last) > 0.05f) {
                m.last = o->Position();
                m.stillSince = now;
            }
            if (now - m.stillSince >= 60.0) {
                const PatientDisplay* p = o->Get<PatientDisplay>();
                const glm::vec3 pos = o->Position();
                const glm::vec3 dest = agent ? agent->Destination() : glm::vec3(0.0f);
                FAIL() << o->Path() << " is stuck at " << pos.x << ", " << pos.z << " walking to "
                       << dest.x << ", " << dest.z << (p && p->isHealed ? " (healed)" : "")
                       << (p && p->isWaitingInLine ? " (in line)" : "")
                       << (p && p->isWaitingForCouch ? " (waiting for a couch)" : "");
            }
        }
        motion = std::move(moved);

        if (std::getenv("SOAK_TRACE") && frame % (300 * 60) == 0) {
            const glm::vec3 pp = lm.player->Object().Position();
            std::printf("t=%.0f player %.1f %.1f stopping %d patients %zu couches %zu money %d\n",
                        now, pp.x, pp.z, lm.player->isStopping, lm.patientList.size(),
                        lm.CouchesList.size(), lm.money);
            std::printf("  target %.1f %.1f unreachable coins %zu\n", driver.LastTarget()->x,
                        driver.LastTarget()->z, driver.Unreachable());
            std::printf("  canSit %d books %zu live %d canTreat %d\n", lm.player->canSit,
                        lm.player->pickedUpBooks.size(), lm.player->Stack().HasLiveBook(),
                        lm.CouchesList.empty()
                            ? -1
                            : lm.player->CanTreat(*lm.CouchesList[0]->Get<CouchDisplay>()));
            for (const Walker& w : walkers) {
                const GameObject* o = world.Get(w.id);
                const PatientDisplay* p = o ? o->Get<PatientDisplay>() : nullptr;
                if (!p) continue;
                std::printf("  patient at %.1f %.1f to %.1f %.1f path %d healed %d in line %d\n",
                            o->Position().x, o->Position().z, w.agent->Destination().x,
                            w.agent->Destination().z, w.agent->HasPath(), p->isHealed,
                            p->isWaitingInLine);
            }
            for (GameObject* c : lm.CouchesList) {
                const CouchDisplay* cd = c->Get<CouchDisplay>();
                std::printf("  couch %s waiting %d therapist %d lying %d\n", c->Path().c_str(),
                            cd->waitingBook, cd->isHaveTherapsyt, cd->LyingPatient() != nullptr);
            }
        }
        if (frame % (3600 * 60) == 0) {
            const Census c = Count(world, coins.size());
            std::printf(
                "soak: hour %d: %lld$ collected, %lld$ spent, live objects %zu, kept %zu, "
                "resident memory %ld KiB, heap in use %ld KiB\n",
                frame / (3600 * 60), collected, spent, c.live, c.kept, ResidentKilobytes(),
                HeapKilobytes());
            std::fflush(stdout);
        }
        if (frame == 3600) {
            const Census warm = Count(world, coins.size());
            objectsAfterWarmUp = warm.live;
            keptAfterWarmUp = warm.kept;
            memoryAfterWarmUp = ResidentKilobytes();
            heapAfterWarmUp = HeapKilobytes();
        }
    }
    const std::size_t visits = patients.Visits();
    const Census census = Count(world, coins.size());
    const std::size_t objects = census.live;
    if (std::getenv("SOAK_TRACE")) {
        std::map<std::string, int> byName;
        for (GameObject* o : world.AllObjects())
            if (!o->IsTemplate())
                ++byName[o->Name() + (o->ActiveInHierarchy() ? "" : " (inactive)")];
        for (const auto& [name, n] : byName)
            if (n > 3) std::printf("  %4d %s\n", n, name.c_str());
    }
    std::printf(
        "soak: %.0f game s, %zu treatments, %lld$ collected, %lld$ spent, %d$ held, "
        "%zu coins lying; deactivated objects kept %zu -> %zu; live objects %zu -> %zu; "
        "resident memory %ld KiB -> %ld KiB; heap in use %ld KiB -> %ld KiB\n",
        world.GetTime().time, visits, collected, spent, lm.money, coins.size(), keptAfterWarmUp,
        census.kept, objectsAfterWarmUp, objects, memoryAfterWarmUp, ResidentKilobytes(),
        heapAfterWarmUp, HeapKilobytes());
    EXPECT_GT(visits, static_cast<std::size_t>(seconds / 120.0)) << "the driver treats patients";
    EXPECT_LE(walkedInto * 20, static_cast<int>(visits))
        << walkedInto << " frames a walking patient went into the therapist";
    // Nothing live piles up: no more live objects than after the first minute, give or take the
    // rooms bought since and the patients they bring.
    EXPECT_LE(objects, objectsAfterWarmUp + 100);
    // Nor anything hidden: each visit used to leave its patient and its book behind.
    EXPECT_LE(census.kept, keptAfterWarmUp + 100);
    // Memory flat: what the game holds after hours is what it held after the first minute, give
    // or take the room bought and the patients in the clinic at the time.
    EXPECT_LE(HeapKilobytes(), heapAfterWarmUp + 1024) << "heap in use grew";
    EXPECT_EQ(Log::CountAtLeast(LogLevel::Error), 0u);
    library.reset();
}

}  // namespace
}  // namespace cs::test
