/*
 * Builds the object graph a scene runs on and tears it down in a safe order. The constructor
 * creates the world first, then adds each system to it and provides the services by type. Most
 * systems take the world by reference, so it must exist before them and they must outlive its
 * components. Quit lets the world finish before the store is flushed and waited on.
 */
#include "platform/runtime/Runtime.hpp"

#include "platform/anim/AnimSystem.hpp"
#include "platform/nav/NavSystem.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/prefs/MemoryPrefs.hpp"
#include "platform/prefs/SqlitePrefs.hpp"
#include "platform/services/Log.hpp"
#include "platform/tween/TweenSystem.hpp"
#include "platform/ui/UiInput.hpp"

namespace cs {

// The seed is read from options_, not from the parameter, which has already been moved from;
// options_ must stay declared before random_.
Runtime::Runtime(RuntimeOptions options)
    : options_(std::move(options)), world_(std::make_unique<World>()), random_(options_.seed) {
    input_ = std::make_unique<Input>(*world_);
    world_->AddSystem(*input_);
    uiInput_ = std::make_unique<UiInput>(*world_, *input_);  // after Input: reads its edges
    world_->AddSystem(*uiInput_);

    if (options_.saveDir.empty()) {
        prefs_ = std::make_unique<MemoryPrefs>();
    } else {
        SqlitePrefs::Opened opened = SqlitePrefs::Open(options_.saveDir, {});
        prefs_ = std::move(opened.store);
        prefsMessage_ = std::move(opened.message);
        saveFolderInUse_ = opened.inUse;
        if (!prefsMessage_.empty()) Log::Warning(prefsMessage_);
    }
    // Joining an empty folder with the file name would give a relative path in the working
    // directory, so an empty path is passed instead.
    analytics_ = std::make_unique<Analytics>(
        options_.saveDir.empty() ? std::filesystem::path{} : options_.saveDir / "analytics.jsonl");

    world_->Provide<Input>(*input_);
    world_->Provide<UiInput>(*uiInput_);
    world_->Provide<PrefsStore>(*prefs_);
    world_->Provide<Random>(random_);
    world_->Provide<AppControl>(app_);
    world_->Provide<Analytics>(*analytics_);
    world_->Provide<Haptics>(haptics_);
    world_->Provide<Audio>(audio_);
    world_->Provide<SafeArea>(safeArea_);

    physics_ = std::make_unique<PhysicsWorld>(*world_);
    world_->AddSystem(*physics_);
    world_->Provide<PhysicsWorld>(*physics_);

    anim_ = std::make_unique<AnimSystem>();
    world_->AddSystem(*anim_);
    world_->Provide<AnimSystem>(*anim_);

    nav_ = std::make_unique<NavSystem>(*world_);
    world_->AddSystem(*nav_);
    world_->Provide<NavSystem>(*nav_);

    // Must be set before the first frame ends: OnFrameEnd follows this pointer without a null
    // test.
    storeFrames_.store = prefs_.get();
    world_->AddSystem(storeFrames_);
}

Runtime::~Runtime() {
    // Components go first, while the systems they unregister from still exist.
    world_.reset();
}

void Runtime::Quit() {
    world_->Quit();
    prefs_->Flush();
    prefs_->WaitSaved();
}

}  // namespace cs
