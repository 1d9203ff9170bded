#pragma once
// The authored clinic in a runtime, in-process, played by an input script frame by frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "GameRun.hpp"
#include "clinic/SaveKeys.hpp"
#include "data/ContentLibrary.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/input/InputScript.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/services/Log.hpp"

namespace cs::test {

/// A tap at `t` seconds: down at `where` ("\"x\": 48, \"y\": 896"), up 0.05 s later.
inline std::string Tap(double t, const std::string& where) {
    return "{\"t\": " + std::to_string(t) + ", \"pointer\": \"down\", " + where +
           "}, {\"t\": " + std::to_string(t + 0.05) + ", \"pointer\": \"up\"}";
}

/// The authored clinic, with the tutorial behind the player unless the store says otherwise.
struct AuthoredClinic {
    static constexpr float kDt = 1.0f / 60.0f;

    explicit AuthoredClinic(const std::filesystem::path& save = {})
        : runtime(RuntimeOptions{.saveDir = save}) {
        Log::SetQuiet(true);
        const std::filesystem::path content = kGameContent;
        AnimatorController::SetContentRoot(content);
        if (!runtime.Prefs().HasKey(keys::TutorialCompleted))
            runtime.Prefs().SetInt(keys::TutorialCompleted, 1);
        library.emplace(runtime.GetWorld(), content);
        loaded = library->LoadScene(content / "clinic/clinic.scene.json").error.empty();
    }
    ~AuthoredClinic() {
        runtime.GetInput().SetSource(nullptr);
        runtime.Quit();
        library.reset();
    }
    /// Replays `events` (the inside of a script's event list) on a 540 × 960 screen.
    void Play(const std::string& events) {
        std::string error;
        script =
            InputScript::Parse("{\"screen\": [540, 960], \"events\": [" + events + "]}", error);
        ASSERT_TRUE(script) << error;
        runtime.GetInput().SetSource(&*script);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) world().Step(kDt);
    }
    World& world() { return runtime.GetWorld(); }
    /// The scene's one live component of type T.
    template <class T>
    T& Find() {
        for (GameObject* o : world().AllObjects())
            if (T* c = o->IsTemplate() || o->IsDestroyed() ? nullptr : o->Get<T>()) return *c;
        throw std::runtime_error("no such component in the clinic");
    }

    Runtime runtime;
    std::optional<ContentLibrary> library;
    std::optional<InputScript> script;
    bool loaded = false;
};

}  // namespace cs::test
