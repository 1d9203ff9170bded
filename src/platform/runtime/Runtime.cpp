#include "platform/runtime/Runtime.hpp"

#include "platform/prefs/MemoryPrefs.hpp"
#include "platform/tween/TweenSystem.hpp"

namespace cs {

Runtime::Runtime(RuntimeOptions options)
    : options_(std::move(options)), world_(std::make_unique<World>()), random_(options_.seed) {
    input_ = std::make_unique<Input>(*world_);
    world_->AddSystem(*input_);

    // TODO(prefs): the SQLite store when saveDir is set.
    prefs_ = std::make_unique<MemoryPrefs>();
    analytics_ = std::make_unique<Analytics>(
        options_.saveDir.empty() ? std::filesystem::path{} : options_.saveDir / "analytics.jsonl");

    world_->Provide<Input>(*input_);
    world_->Provide<PrefsStore>(*prefs_);
    world_->Provide<Random>(random_);
    world_->Provide<AppControl>(app_);
    world_->Provide<Analytics>(*analytics_);
    world_->Provide<Haptics>(haptics_);
}

Runtime::~Runtime() {
    // Components go first, while the systems they unregister from still exist.
    world_.reset();
}

void Runtime::Quit() {
    world_->Quit();
    prefs_->Flush();
}

}  // namespace cs
