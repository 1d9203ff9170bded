/*
 * Keeps the program-wide list of state hook types and finds them by name, which is how controller
 * files refer to them. A static registration object at the end adds the built-in logging hook
 * during static initialisation, and that hook logs the object's path and current state on entry
 * and exit.
 */
#include "platform/anim/StateHook.hpp"

#include <algorithm>
#include <string>

#include "platform/anim/Animator.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/services/Log.hpp"

namespace cs {
namespace {

// A function-local static, so registrations from other files work in whatever order they
// initialise. It holds bare pointers: a registered type must outlive its use here, as the static
// in StaticType does.
std::vector<const StateHookType*>& Types() {
    static std::vector<const StateHookType*> types;
    return types;
}

}  // namespace

void StateHookRegistry::Register(const StateHookType& type) {
    auto& types = Types();
    // A second registration under a taken name would make content ambiguous: first one wins.
    if (!Find(type.name)) types.push_back(&type);
}

const StateHookType* StateHookRegistry::Find(std::string_view name) {
    const auto& types = Types();
    const auto it = std::find_if(types.begin(), types.end(),
                                 [&](const StateHookType* t) { return t->name == name; });
    return it == types.end() ? nullptr : *it;
}

const std::vector<const StateHookType*>& StateHookRegistry::All() {
    return Types();
}

const StateHookType& LogStateHook::StaticType() {
    static const StateHookType type = DescribeStateHook<LogStateHook>("LogState");
    return type;
}

void LogStateHook::OnStateEnter(Animator& animator) {
    Log::Info(animator.Object().Path() + ": entered \"" + animator.CurrentState() + "\"");
}

void LogStateHook::OnStateExit(Animator& animator) {
    Log::Info(animator.Object().Path() + ": left \"" + animator.CurrentState() + "\"");
}

namespace {
const StateHookRegistration logStateReg{LogStateHook::StaticType()};
}  // namespace

}  // namespace cs
