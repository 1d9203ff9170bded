#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cs {

enum class AnimParameterType { Float, Bool, Trigger };
enum class AnimConditionMode { Greater, Less, True, False, Trigger };

struct AnimParameter {
    std::string name;
    AnimParameterType type = AnimParameterType::Float;
    float defaultValue = 0.0f;  // bools and triggers: 0 or 1
};

struct AnimState {
    std::string name;
    std::vector<std::string> hooks;  // registered StateHook type names
    /// Forward root motion while in this state, metres per second along the object's forward;
    /// multiplied by the float parameter `rootSpeedParameter` when one is named (-1: none).
    float rootSpeed = 0.0f;
    int rootSpeedParameter = -1;
};

struct AnimCondition {
    int parameter = 0;  // index into parameters
    AnimConditionMode mode = AnimConditionMode::Trigger;
    float threshold = 0.0f;  // Greater and Less only
};

struct AnimTransition {
    int from = -1;  // kAnyState or a state index
    int to = 0;
    std::vector<AnimCondition> conditions;  // all must hold
    float exitTime = 0.0f;                  // seconds in the source state before it may fire
    bool canTransitionToSelf = false;       // "any" transitions only
};

/// A state machine asset shared by every animator that names it: parameters with defaults,
/// states with hooks, transitions and the default state. Loaded from JSON under content/ (the
/// format is described in AnimatorController.cpp) or filled in by hand.
class AnimatorController {
public:
    static constexpr int kAnyState = -1;

    std::string name;  // the content path it came from
    std::vector<AnimParameter> parameters;
    std::vector<AnimState> states;
    std::vector<AnimTransition> transitions;
    int defaultState = 0;

    /// Index of the parameter or state, -1 when absent.
    int FindParameter(std::string_view parameterName) const;
    int FindState(std::string_view stateName) const;

    struct LoadResult {
        std::shared_ptr<const AnimatorController> controller;  // null on failure
        std::string error;  // "file: field path: expected ..., found ..."
    };
    /// Parses controller JSON; `source` names the file in error messages.
    static LoadResult Parse(std::string_view json, std::string_view source);
    /// Loads a content path such as "anim/therapist.json" once and caches it (failures too).
    /// Absolute paths and paths with ".." are refused.
    static LoadResult Load(std::string_view contentPath);
    /// The folder content paths are relative to (the repository's content/ in the game).
    static void SetContentRoot(std::filesystem::path root);
    static const std::filesystem::path& ContentRoot();
    static void ClearCache();
};

}  // namespace cs
