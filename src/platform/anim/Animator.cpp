/*
 * Drives one object's state machine from a controller asset that animators share as const, while
 * parameter values, state index, state time and hook instances belong to the animator. Bind is
 * where a controller takes effect: it resets the run-time state, builds the hooks and leaves the
 * enter call for the next OnFrame. Each frame then adds the elapsed time, fires at most one
 * transition and applies root motion. Hooks run in the middle of this and may bind another
 * controller, which is why Fire, TellHooks and ApplyRootMotion recheck asset_. IK goals are
 * separate storage, cleared by AnimSystem in its own pass.
 */
#include "platform/anim/Animator.hpp"

#include <algorithm>

#include "platform/anim/AnimSystem.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/physics/CharacterMover.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/SpareText.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/Log.hpp"

namespace cs {
namespace {

// Turns a parameter type into one mask bit, so Lookup can accept several types at once, as GetBool
// does with kBool | kTrigger.
constexpr unsigned Bit(AnimParameterType t) {
    return 1u << static_cast<unsigned>(t);
}
constexpr unsigned kFloat = Bit(AnimParameterType::Float);
constexpr unsigned kBool = Bit(AnimParameterType::Bool);
constexpr unsigned kTrigger = Bit(AnimParameterType::Trigger);

// CurrentState returns a reference, so the case without a state needs a string that outlives the
// call.
const std::string kNoState;

}  // namespace

const ComponentType& Animator::StaticType() {
    static const ComponentType type = DescribeComponent<Animator>(
        "Animator", {Field<&Animator::controller>("controller"), Field<&Animator::avatar>("avatar"),
                     Field<&Animator::applyRootMotion>("applyRootMotion"), CurrentStateField(),
                     Field<&Animator::stateTime_>("stateTime"), ParameterNamesField(),
                     Field<&Animator::parameterValues_>("parameterValues")});
    return type;
}

// The two fields below read the bound controller's text in place. Content writes them only
// before a controller is bound (the loader runs before creation), into the unbound members;
// binding clears those, and the fields show the controller's from then on.
FieldInfo Animator::CurrentStateField() {
    FieldInfo f = Field<&Animator::unboundState_>("currentState");
    // Picks the string on each access, so the field follows state changes with no copying. `base`
    // has to come from a Component pointer, because the cast goes back through that type.
    f.address = +[](void* base) -> void* {
        auto* a = static_cast<Animator*>(static_cast<Component*>(base));
        if (a->asset_ && a->stateIndex_ >= 0)
            return const_cast<std::string*>(&a->asset_->states[a->stateIndex_].name);
        return &a->unboundState_;
    };
    return f;
}

FieldInfo Animator::ParameterNamesField() {
    FieldInfo f = Field<&Animator::unboundNames_>("parameterNames");
    // The "list" handed to the accessors is the animator itself.
    f.address = +[](void* base) -> void* { return static_cast<Component*>(base); };
    static constexpr auto self = [](const void* list) {
        return static_cast<const Animator*>(static_cast<const Component*>(list));
    };
    f.listSize = +[](const void* list) -> std::size_t {
        const Animator* a = self(list);
        return a->asset_ ? a->asset_->parameters.size() : a->unboundNames_.size();
    };
    // Resizing touches the unbound names alone, while listSize and listAt switch to the
    // controller's parameters once one is bound.
    f.listResize = +[](void* list, std::size_t n) {
        const_cast<Animator*>(self(list))->unboundNames_.resize(n);
    };
    f.listAt = +[](void* list, std::size_t i) -> void* {
        Animator* a = const_cast<Animator*>(self(list));
        if (a->asset_) return const_cast<std::string*>(&a->asset_->parameters[i].name);
        return &a->unboundNames_[i];
    };
    return f;
}

// The asset is shared with the source, but hooks are built anew because each HookSlot owns its
// instance. With a current state, enterPending_ is set so the fresh hooks hear of it on the copy's
// next OnFrame. system_, created_, the warned names and the last find keep their defaults: the
// copy registers with AnimSystem for itself.
Animator::Animator(const Animator& other)
    : Component(other),
      controller(SpareText::Copy(other.controller)),
      avatar(other.avatar),
      applyRootMotion(other.applyRootMotion),
      asset_(other.asset_),
      unboundNames_(other.unboundNames_),
      unboundState_(other.unboundState_),
      parameterValues_(other.parameterValues_),
      stateTime_(other.stateTime_),
      stateIndex_(other.stateIndex_),
      enterPending_(other.stateIndex_ >= 0),
      ik_(other.ik_) {
    BuildHooks();
}

Animator::~Animator() {
    SpareText::GiveBack(controller);
}

// --- Controller -----------------------------------------------------------------------------

void Animator::SetController(std::shared_ptr<const AnimatorController> c) {
    Bind(std::move(c));
}

// Drops everything that was indexed by the old controller before sizing anew from the next. A null
// asset leaves the animator unbound, and the `controller` path is not touched.
void Animator::Bind(std::shared_ptr<const AnimatorController> asset) {
    asset_ = std::move(asset);
    // Lookup compares addresses before it indexes with found_, and a new controller could land at
    // the address of a freed one.
    foundIn_ = nullptr;
    unboundNames_.clear();
    unboundState_.clear();
    parameterValues_.clear();
    stateTime_ = 0.0f;
    stateIndex_ = -1;
    enterPending_ = false;
    warned_.clear();
    if (asset_) {
        parameterValues_.reserve(asset_->parameters.size());
        for (const AnimParameter& p : asset_->parameters)
            parameterValues_.push_back(p.defaultValue);
        // Without a default state in range the index stays -1, and OnFrame does nothing.
        if (asset_->defaultState >= 0 &&
            asset_->defaultState < static_cast<int>(asset_->states.size())) {
            stateIndex_ = asset_->defaultState;
            enterPending_ = true;
        }
    }
    BuildHooks();
}

// Fills hooks_ in state order, tagging each slot with its state index. It reads asset_, so Bind
// and the copy constructor set that first. The reserve counts every listed name, including those
// dropped as unknown.
void Animator::BuildHooks() {
    hooks_.clear();
    if (!asset_) return;
    std::size_t count = 0;
    for (const AnimState& s : asset_->states) count += s.hooks.size();
    hooks_.reserve(count);
    for (std::size_t s = 0; s < asset_->states.size(); ++s) {
        for (const std::string& name : asset_->states[s].hooks) {
            // Hand-built controllers skip the loader's check, so an unknown name is dropped here.
            if (const StateHookType* t = StateHookRegistry::Find(name))
                hooks_.push_back({static_cast<int>(s), t->create()});
            else
                Log::Warning("Animator: unknown state hook type \"" + name + "\"");
        }
    }
}

void Animator::OnCreate() {
    created_ = true;
    // A controller given through SetController or copied from a template is already bound; loading
    // again would reset its parameters and state.
    if (asset_ || controller.empty()) return;
    const AnimatorController::LoadResult r = AnimatorController::Load(controller);
    if (!r.controller) {
        Log::Error(r.error);
        return;
    }
    Bind(r.controller);
}

// system_ doubles as the registered flag, so activating again adds no second entry. In a world
// without an AnimSystem it stays null and the animator takes no part in the IK pass.
void Animator::OnActivate() {
    if (!system_) {
        system_ = GetWorld().TryService<AnimSystem>();
        if (system_) system_->Register(*this);
    }
}

void Animator::OnDeactivate() {
    if (system_) system_->Unregister(*this);
    system_ = nullptr;
}

// --- Parameters ------------------------------------------------------------------------------

int Animator::Lookup(std::string_view name, unsigned typeMask, const char* kind) const {
    if (asset_) {
        const AnimatorController* in = asset_.get();
        int i = -1;
        // foundIn_ is the bound controller or none: Bind forgets the last find.
        if (foundIn_ == in && asset_->parameters[static_cast<std::size_t>(found_)].name == name) {
            i = found_;
        } else {
            i = asset_->FindParameter(name);
            if (i >= 0) {
                foundIn_ = in;
                found_ = i;
            }
        }
        // A name that exists with an unaccepted type falls through to the warning, as when SetBool
        // is given a trigger.
        if (i >= 0 && (typeMask & Bit(asset_->parameters[static_cast<std::size_t>(i)].type)))
            return i;
    }
    // One list serves all kinds: a name already warned about as a float stays silent when later
    // asked for as a bool.
    if (std::find(warned_.begin(), warned_.end(), name) == warned_.end()) {
        warned_.emplace_back(name);
        // Before creation the component may not sit on an object yet.
        const std::string where = created_ ? " on \"" + Object().Path() + "\"" : std::string();
        Log::Warning("Animator" + where + ": no " + kind + " parameter \"" + std::string(name) +
                     "\"");
    }
    return -1;
}

void Animator::SetFloat(std::string_view name, float value) {
    if (const int i = Lookup(name, kFloat, "float"); i >= 0) parameterValues_[i] = value;
}

float Animator::GetFloat(std::string_view name) const {
    const int i = Lookup(name, kFloat, "float");
    return i >= 0 ? parameterValues_[i] : 0.0f;
}

void Animator::SetBool(std::string_view name, bool value) {
    if (const int i = Lookup(name, kBool, "bool"); i >= 0)
        parameterValues_[i] = value ? 1.0f : 0.0f;
}

bool Animator::GetBool(std::string_view name) const {
    const int i = Lookup(name, kBool | kTrigger, "bool");
    return i >= 0 && parameterValues_[i] != 0.0f;
}

// The value holds at 1 until a transition with this trigger among its conditions fires,
// ResetTrigger clears it or Bind resets the values.
void Animator::SetTrigger(std::string_view name) {
    if (const int i = Lookup(name, kTrigger, "trigger"); i >= 0) parameterValues_[i] = 1.0f;
}

void Animator::ResetTrigger(std::string_view name) {
    if (const int i = Lookup(name, kTrigger, "trigger"); i >= 0) parameterValues_[i] = 0.0f;
}

const std::string& Animator::CurrentState() const {
    return asset_ && stateIndex_ >= 0 ? asset_->states[stateIndex_].name : kNoState;
}

float Animator::StateTime() const {
    return stateTime_;
}

// --- State machine ---------------------------------------------------------------------------

void Animator::OnFrame() {
    if (!asset_ || stateIndex_ < 0) return;
    if (enterPending_) {
        // Cleared before the hooks are told: one that binds another controller sets it again, and
        // clearing it afterwards would lose that controller's enter call.
        enterPending_ = false;
        TellHooks(stateIndex_, true);
    }
    stateTime_ += GetWorld().GetTime().deltaTime;
    StepStateMachine();
    if (applyRootMotion) ApplyRootMotion();
}

void Animator::StepStateMachine() {
    // "any" transitions take precedence, then the current state's; one per frame.
    const auto& ts = asset_->transitions;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < ts.size(); ++i) {
            const AnimTransition& t = ts[i];
            const bool any = t.from == AnimatorController::kAnyState;
            // Pass 0 takes only the any-state transitions, pass 1 those leaving the current state;
            // within a pass the first match in list order wins.
            if (pass == 0 ? !any : t.from != stateIndex_) continue;
            // Without this, a condition that stays true would restart the state every frame.
            if (any && t.to == stateIndex_ && !t.canTransitionToSelf) continue;
            // exitTime is a minimum stay in seconds. With 0.5 and frames of 0.2 s, the state time
            // reads 0.2, 0.4, 0.6, so the third frame is the first that can fire.
            if (stateTime_ < t.exitTime) continue;
            if (!ConditionsHold(static_cast<int>(i))) continue;
            Fire(static_cast<int>(i));
            // Fire may have replaced asset_, which `ts` points into, so the loop must not go on.
            return;
        }
    }
}

// The parameter, when the state names one, scales the state's speed: rootSpeed 1.5 with a
// parameter at 0.5 gives 0.75 along the object's forward. A negative parameter index means the
// speed is used as it is.
glm::vec3 Animator::RootVelocity() const {
    if (!asset_ || stateIndex_ < 0) return glm::vec3(0.0f);
    const AnimState& s = asset_->states[stateIndex_];
    float speed = s.rootSpeed;
    if (s.rootSpeedParameter >= 0) speed *= parameterValues_[s.rootSpeedParameter];
    return Object().Forward() * speed;
}

void Animator::ApplyRootMotion() {
    // A hook told during the step may have deactivated the object or swapped the controller.
    if (!asset_ || stateIndex_ < 0 || !IsActiveAndEnabled()) return;
    // A state without root motion leaves the object to whatever else moves it.
    if (asset_->states[stateIndex_].rootSpeed == 0.0f) return;
    const glm::vec3 velocity = RootVelocity();
    // Through the mover when there is one, so the character slides along walls and keeps its
    // triggers; a bare object is moved directly.
    if (auto* mover = Object().Get<CharacterMover>(); mover && mover->IsActiveAndEnabled()) {
        // The mover is given the velocity itself, even a zero one; only the direct path below
        // multiplies by the frame time, so 0.75 over 0.02 s moves a bare object 0.015.
        mover->SimpleMove(velocity);
        return;
    }
    if (velocity == glm::vec3(0.0f)) return;
    Object().SetPosition(Object().Position() + velocity * GetWorld().GetTime().deltaTime);
}

// All conditions must hold. A transition with none passes here, leaving exitTime alone to decide.
bool Animator::ConditionsHold(int transition) const {
    for (const AnimCondition& c : asset_->transitions[transition].conditions) {
        const float v = parameterValues_[c.parameter];
        switch (c.mode) {
            case AnimConditionMode::Greater:
                // Both comparisons are strict: a value equal to the threshold passes neither
                // Greater nor Less.
                if (!(v > c.threshold)) return false;
                break;
            case AnimConditionMode::Less:
                if (!(v < c.threshold)) return false;
                break;
            case AnimConditionMode::True:
            // Testing a trigger leaves it set. Fire clears it once the transition is taken, so one
            // that fails on another condition does not use it up.
            case AnimConditionMode::Trigger:
                if (v == 0.0f) return false;
                break;
            case AnimConditionMode::False:
                if (v != 0.0f) return false;
                break;
        }
    }
    return true;
}

void Animator::Fire(int transition) {
    // Hold the asset: a hook may swap controllers while it is told.
    const std::shared_ptr<const AnimatorController> asset = asset_;
    const AnimTransition& t = asset->transitions[transition];
    // Triggers are consumed before any hook runs, so a trigger set again by a hook survives for a
    // later frame.
    for (const AnimCondition& c : t.conditions)
        if (c.mode == AnimConditionMode::Trigger) parameterValues_[c.parameter] = 0.0f;
    TellHooks(stateIndex_, false);
    // After a swap stateIndex_ belongs to the new controller, and t.to would be an index into the
    // old one.
    if (asset_ != asset) return;
    // Exit hooks still saw the old state in CurrentState; enter hooks see the new one with
    // StateTime at 0. A transition to the same state tells both.
    stateIndex_ = t.to;
    stateTime_ = 0.0f;
    TellHooks(stateIndex_, true);
}

void Animator::TellHooks(int state, bool enter) {
    // Holding the asset keeps its address in use, so the loop's comparison reliably notices a
    // swap. It has to stop then, because Bind has rebuilt hooks_.
    const std::shared_ptr<const AnimatorController> asset = asset_;
    for (std::size_t i = 0; i < hooks_.size() && asset_ == asset; ++i) {
        if (hooks_[i].state != state) continue;
        if (enter)
            hooks_[i].hook->OnStateEnter(*this);
        else
            hooks_[i].hook->OnStateExit(*this);
    }
}

// --- IK goals --------------------------------------------------------------------------------

void Animator::SetIKPosition(AvatarIKGoal goal, glm::vec3 position) {
    // Leaves the weight alone, and each IK pass starts with weights at 0, so a goal needs its
    // weight set in the same pass.
    Goal(goal).position = position;
}
void Animator::SetIKRotation(AvatarIKGoal goal, glm::quat rotation) {
    Goal(goal).rotation = rotation;
}
void Animator::SetIKPositionWeight(AvatarIKGoal goal, float weight) {
    Goal(goal).positionWeight = std::clamp(weight, 0.0f, 1.0f);
}
void Animator::SetIKRotationWeight(AvatarIKGoal goal, float weight) {
    Goal(goal).rotationWeight = std::clamp(weight, 0.0f, 1.0f);
}
// Reads back what was last set; it lasts until AnimSystem clears the goals in its next pass over
// this animator.
glm::vec3 Animator::IKPosition(AvatarIKGoal goal) const {
    return Goal(goal).position;
}
glm::quat Animator::IKRotation(AvatarIKGoal goal) const {
    return Goal(goal).rotation;
}
float Animator::IKPositionWeight(AvatarIKGoal goal) const {
    return Goal(goal).positionWeight;
}
float Animator::IKRotationWeight(AvatarIKGoal goal) const {
    return Goal(goal).rotationWeight;
}

}  // namespace cs
