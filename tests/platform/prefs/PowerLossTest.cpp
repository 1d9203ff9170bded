// A power cut at each sync point of a stretch of play: the store still opens, and holds the state
// of a frame no more than two seconds of play before the cut. Ten seconds of play by default;
// COUCHSIDE_POWER_SECONDS sets a longer stretch (more sync points) for runs by hand.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "ShimVfs.hpp"
#include "platform/prefs/SqlitePrefs.hpp"
#include "platform/services/Log.hpp"

namespace cs::test {
namespace {
namespace fs = std::filesystem;
using Clock = PrefsWriter::Clock;
using State = std::map<std::string, PrefsStore::Value>;

int Frames() {
    const char* seconds = std::getenv("COUCHSIDE_POWER_SECONDS");
    const int n = seconds ? std::atoi(seconds) : 0;
    return 60 * (n > 0 && n <= 3600 ? n : 10);
}
constexpr int kTwoSeconds = 120;
constexpr std::chrono::microseconds kFrameTime{16'667};

/// The writes of one frame of play: a counter every frame, money now and then, the position
/// each second (as a pause would), and a new key from time to time.
void PlayFrame(PrefsStore& store, int frame, State& state) {
    auto set = [&](const std::string& key, PrefsStore::Value v) {
        if (std::holds_alternative<float>(v))
            store.SetFloat(key, std::get<float>(v));
        else
            store.SetInt(key, std::get<std::int32_t>(v));
        state[key] = v;
    };
    set("frame", frame);
    if (frame % 7 == 0) set("Money", frame * 3);
    if (frame % 60 == 0) set("playerX", static_cast<float>(frame) * 0.25f);
    if (frame % 90 == 0) set("zone" + std::to_string(frame) + "/isPurchased", 1);
}

struct PowerLossTest : ::testing::Test {
    fs::path root = fs::temp_directory_path() / ("cs-powerloss-" + std::to_string(getpid()));
    ShimVfs& shim = ShimVfs::Install();

    void SetUp() override {
        Log::SetQuiet(true);
        fs::remove_all(root);
    }
    void TearDown() override {
        shim.Reset();
        fs::remove_all(root);
    }

    /// Plays until the cut, then the game quits; returns the frame the cut came in (the last one
    /// for a cut while quitting), or -1 with no cut.
    int Play(const fs::path& dir, std::vector<State>& states) {
        auto opened = SqlitePrefs::Open(dir, {.thread = false, .vfs = ShimVfs::kName});
        PrefsWriter* writer = dynamic_cast<SqlitePrefs&>(*opened.store).Writer();
        if (!writer) return -2;
        const Clock::time_point start = Clock::now();
        State state;
        const int frames = Frames();
        for (int frame = 0; frame < frames; ++frame) {
            PlayFrame(*opened.store, frame, state);
            states.push_back(state);
            writer->Step(start + frame * kFrameTime);
            if (shim.IsCut()) return frame;  // the machine stops here
        }
        opened.store.reset();  // quitting syncs too
        return shim.IsCut() ? frames - 1 : -1;
    }
};

TEST_F(PowerLossTest, AfterACutAtAnySyncTheStoreOpensAtAStateAtMostTwoSecondsOld) {
    // A dry run counts the sync points of this stretch of play.
    std::vector<State> states;
    ASSERT_EQ(Play(root / "dry", states), -1);
    const int syncs = shim.SyncsSeen();
    ASSERT_GE(syncs, 10);

    int tried = 0, survived = 0;
    const ShimVfs::Kept kinds[] = {ShimVfs::Kept::Old, ShimVfs::Kept::Garbage,
                                   ShimVfs::Kept::Mixed};
    for (int point = 1; point <= syncs; ++point) {
        for (const ShimVfs::Kept kept : kinds) {
            SCOPED_TRACE("sync point " + std::to_string(point) + " of " + std::to_string(syncs) +
                         ", kept " + std::to_string(static_cast<int>(kept)));
            const fs::path dir =
                root / (std::to_string(point) + "-" + std::to_string(static_cast<int>(kept)));
            shim.Reset();
            shim.CutAtSync(point);
            states.clear();
            const int cutFrame = Play(dir, states);
            ASSERT_GE(cutFrame, 0);
            shim.PowerOn(kept, static_cast<std::uint32_t>(point));
            ++tried;

            auto opened = SqlitePrefs::Open(dir, {.thread = false});
            ASSERT_NE(dynamic_cast<SqlitePrefs*>(opened.store.get()), nullptr);
            EXPECT_EQ(opened.message.find("moved to"), std::string::npos) << opened.message;
            State held;
            for (const auto& e : opened.store->All()) held[e.key] = e.value;
            const int frame = held.count("frame") ? std::get<std::int32_t>(held["frame"]) : -1;
            EXPECT_GE(frame, cutFrame - kTwoSeconds) << "cut in frame " << cutFrame;
            ASSERT_LE(frame, cutFrame);
            if (frame >= 0)
                EXPECT_EQ(held, states[static_cast<std::size_t>(frame)]) << "frame " << frame;
            else
                EXPECT_TRUE(held.empty());
            if (!::testing::Test::HasFailure()) ++survived;
            opened.store.reset();
            fs::remove_all(dir);
        }
    }
    EXPECT_EQ(survived, tried);
    std::printf("power cuts: %d of %d survived over %d sync points\n", survived, tried, syncs);
}

}  // namespace
}  // namespace cs::test
