// What content values cost to play: one payment of many coins at the authored desk, and a
// walkable floor of a given side. Each figure should grow in proportion to its count or area;
// the per-item columns (µs a coin, µs a tile) staying level shows it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "app/GameTypes.hpp"
#include "clinic/CouchDisplay.hpp"
#include "clinic/LevelManager.hpp"
#include "clinic/SaveKeys.hpp"
#include "data/ContentLibrary.hpp"
#include "patients/PatientDisplay.hpp"
#include "patients/ShopDisplay.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/nav/NavAgent.hpp"
#include "platform/nav/NavSystem.hpp"
#include "platform/prefs/PrefsStore.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/Log.hpp"

namespace {

using namespace cs;
using Clock = std::chrono::steady_clock;

constexpr float kDt = 1.0f / 60.0f;
const std::filesystem::path kContent = COUCHSIDE_SOURCE_DIR "/content";

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

std::size_t Coins(const ShopDisplay& shop) {
    std::size_t n = 0;
    for (const GameObject* slot : shop.MoneyPositions) n += slot->Children().size();
    return n;
}

// The authored clinic; one healed patient at the front of the desk's line owes `coins` coins,
// and a cashier takes the payment.
struct PaidClinic {
    Runtime runtime{RuntimeOptions{.saveDir = {}, .seed = 3}};
    std::optional<ContentLibrary> library;
    ShopDisplay* shop = nullptr;

    explicit PaidClinic(int coins) {
        runtime.Prefs().SetInt(keys::TutorialCompleted, 1);
        library.emplace(runtime.GetWorld(), kContent);
        if (!library->LoadScene(kContent / "clinic/clinic.scene.json").error.empty()) return;
        World& world = runtime.GetWorld();
        world.Start();
        world.Step(kDt);
        LevelManager& lm = *LevelManager::instance;
        lm.canAutoSpawn = false;
        shop = lm.shop;
        shop->isHaveCashier = true;
        GameObject& patient = world.Instantiate(*lm.patientTemplate.root, nullptr);
        PatientDisplay& p = *patient.Get<PatientDisplay>();
        if (p.targetCouch) p.targetCouch->isEmpty = true;  // it leaves, it does not lie down
        p.targetCouch = nullptr;
        p.isHealed = true;
        p.isWaitingInLine = true;
        p.moneyCount = coins;
        patient.SetPosition(shop->positions[0]->Position());
        if (p.agent) p.agent->Warp(shop->positions[0]->Position());
        shop->WaitingPatientsList.push_back(&p);
    }
};

// Game time until the payment's coins lie on the desk, then one more game second with them.
void BM_PaymentOfCoins(benchmark::State& state) {
    const int coins = static_cast<int>(state.range(0));
    double payFrame = 0.0, lying = 0.0, worstAfter = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        PaidClinic clinic(coins);
        state.ResumeTiming();
        if (!clinic.shop) {
            state.SkipWithError("the clinic did not load");
            return;
        }
        World& world = clinic.runtime.GetWorld();
        for (int frame = 0; frame < 60 * 10 && Coins(*clinic.shop) < std::size_t(coins); ++frame) {
            const Clock::time_point t = Clock::now();
            world.Step(kDt);
            payFrame = std::max(payFrame, Seconds(t));
        }
        if (Coins(*clinic.shop) < std::size_t(coins)) {
            state.SkipWithError("the patient did not pay");
            return;
        }
        const Clock::time_point t = Clock::now();
        for (int frame = 0; frame < 60; ++frame) {
            const Clock::time_point f = Clock::now();
            world.Step(kDt);
            worstAfter = std::max(worstAfter, Seconds(f));
        }
        lying = Seconds(t) / 60.0;
    }
    state.counters["pay_frame_ms"] = payFrame * 1e3;
    state.counters["us_per_coin"] = payFrame * 1e6 / coins;
    state.counters["frame_after_ms"] = lying * 1e3;
    state.counters["worst_after_ms"] = worstAfter * 1e3;
}
BENCHMARK(BM_PaymentOfCoins)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A bare square floor of the given side: the walkable mesh it makes, tile by tile.
void BM_WalkableFloor(benchmark::State& state) {
    const float side = static_cast<float>(state.range(0));
    int tiles = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        Runtime runtime;
        World& world = runtime.GetWorld();
        GameObject& floor = world.CreateObject("Floor");
        floor.SetPosition({side * 0.5f, -0.1f, side * 0.5f});
        floor.Add<NavSurface>().size = {side, 0.2f, side};
        const Clock::time_point t = Clock::now();
        world.Start();
        world.Step(kDt);
        seconds = Seconds(t);
        tiles = world.Service<NavSystem>().TileCount();
    }
    state.counters["tiles"] = tiles;
    state.counters["us_per_tile"] = tiles ? seconds * 1e6 / tiles : 0.0;
}
BENCHMARK(BM_WalkableFloor)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    cs::RegisterGameTypes();
    cs::Log::SetQuiet(true);
    cs::AnimatorController::SetContentRoot(kContent);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
