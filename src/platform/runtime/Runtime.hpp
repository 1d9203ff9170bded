#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/input/Input.hpp"
#include "platform/prefs/PrefsStore.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/Analytics.hpp"
#include "platform/services/AppControl.hpp"
#include "platform/services/Audio.hpp"
#include "platform/services/Haptics.hpp"
#include "platform/services/Random.hpp"
#include "platform/services/SafeArea.hpp"

namespace cs {

class UiInput;
class AnimSystem;
class NavSystem;
class PhysicsWorld;

struct RuntimeOptions {
    /// Where progress.db and analytics.jsonl live; empty: an in-memory store, no files.
    std::filesystem::path saveDir;
    std::uint64_t seed = 1;
};

/// Everything a scene runs on, wired together: the world, its systems (input, physics,
/// navigation, animation, effects) and the services components reach through
/// GetWorld().Service<T>(). The game and every test build one of these.
class Runtime {
public:
    explicit Runtime(RuntimeOptions options = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    World& GetWorld() { return *world_; }
    Input& GetInput() { return *input_; }
    PrefsStore& Prefs() { return *prefs_; }
    Random& GetRandom() { return random_; }
    AppControl& App() { return app_; }
    Analytics& GetAnalytics() { return *analytics_; }
    Haptics& GetHaptics() { return haptics_; }
    Audio& GetAudio() { return audio_; }
    SafeArea& GetSafeArea() { return safeArea_; }
    /// A message about the store (for example a damaged file moved aside); empty when none.
    const std::string& PrefsMessage() const { return prefsMessage_; }
    /// Another game holds the save folder: this one must not play on it.
    bool SaveFolderInUse() const { return saveFolderInUse_; }

    /// Pauses or resumes the application (saves happen on pause).
    void SetPaused(bool paused) { world_->SetPaused(paused); }
    /// Quits: components save, then waits until the store has saved everything (it never waits
    /// on another program's readers). Afterwards Prefs().SaveProblem() says if saving failed.
    void Quit();

private:
    /// Tells the store where each frame ends: it wakes its writer there, not in every write.
    struct StoreFrames final : WorldSystem {
        PrefsStore* store = nullptr;
        void OnFrameEnd() override { store->EndFrame(); }
    };

    RuntimeOptions options_;
    std::unique_ptr<World> world_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<PrefsStore> prefs_;
    std::string prefsMessage_;
    bool saveFolderInUse_ = false;
    Random random_;
    AppControl app_;
    std::unique_ptr<Analytics> analytics_;
    Haptics haptics_;
    Audio audio_;  // silent until a window build gives it a device
    SafeArea safeArea_;
    // Systems added by their own folders register below.
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<NavSystem> nav_;
    std::unique_ptr<AnimSystem> anim_;
    std::unique_ptr<UiInput> uiInput_;
    StoreFrames storeFrames_;
};

}  // namespace cs
