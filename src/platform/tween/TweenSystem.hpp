#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/routine/RoutineScheduler.hpp"
#include "platform/scene/Id.hpp"
#include "platform/tween/Easing.hpp"

namespace cs {

class World;
class GameObject;
class TweenSystem;

struct TweenHandle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0 means "no tween"
    explicit operator bool() const { return generation != 0; }
};

/// Which axes a look-at tween may turn around; None turns freely.
enum class AxisConstraint : std::uint8_t { None, X, Y, Z };

/// A started tween. `co_await` it in a routine to wait for its completion (or its end by kill or
/// by its target's destruction, so no routine waits for ever).
struct TweenRef {
    using IsRoutineWait = void;
    TweenSystem* system = nullptr;
    TweenHandle handle;

    TweenRef& SetEase(Ease ease);
    void Kill() const;
    bool IsActive() const;

    bool await_ready() const { return !IsActive(); }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

/// Advances tweens once per frame, after the routines' stage. Each tween looks its target up by
/// id every step, so a destroyed target ends it silently. Completion snaps to the end value;
/// a killed tween stays where it was and does not complete.
class TweenSystem {
public:
    explicit TweenSystem(World& world);
    ~TweenSystem();

    // Durations in seconds; rotations take the shortest way.
    TweenRef Move(GameObject& target, glm::vec3 to, float duration);
    TweenRef LocalMove(GameObject& target, glm::vec3 to, float duration);
    TweenRef Rotate(GameObject& target, glm::quat to, float duration);
    TweenRef LocalRotate(GameObject& target, glm::quat to, float duration);
    /// Uniform local scale.
    TweenRef ScaleTo(GameObject& target, float to, float duration);
    /// Turns the target's forward towards `point`; a constraint keeps the other axes as they are.
    TweenRef LookAt(GameObject& target, glm::vec3 point, float duration,
                    AxisConstraint constraint = AxisConstraint::None, glm::vec3 up = {0, 1, 0});
    /// Arcs to `to` in `jumps` hops of `height` metres; `snapping` rounds to whole units.
    TweenRef Jump(GameObject& target, glm::vec3 to, float height, int jumps, float duration,
                  bool snapping = false);
    TweenRef LocalJump(GameObject& target, glm::vec3 to, float height, int jumps, float duration,
                       bool snapping = false);
    /// Any float through a getter and setter (fill amounts, opacity). Ends with `owner`.
    TweenRef Float(GameObject& owner, const std::function<float()>& get,
                   std::function<void(float)> set, float to, float duration);
    /// The allocation-free form: a plain setter with a context pointer.
    TweenRef Float(GameObject& owner, float from, float to, float duration,
                   void (*set)(void* context, float value), void* context);

    void SetEase(TweenHandle handle, Ease ease);
    void Kill(TweenHandle handle);
    bool IsActive(TweenHandle handle) const;
    void AddWaiter(TweenHandle handle, RoutineHandle waiter);
    std::size_t ActiveCount() const { return activeCount_; }

    void Advance(float dt);

private:
    enum class Kind : std::uint8_t {
        Position,
        LocalPosition,
        Rotation,
        LocalRotation,
        Scale,
        Jump,
        LocalJump,
        Float,
        RawFloat
    };
    // How a frame advances a tween: plain float tweens on the default curve and with a length
    // take a short inline path, everything else the general one. Ended tweens stay in place until
    // the frame's end.
    enum class Path : std::uint8_t { Ended, Fast, General };
    // A tween's per-frame fields, in creation order: a frame walks this array front to back and
    // reaches nothing else on the fast path.
    struct Active {
        ObjectId target;
        std::uint32_t slot = 0;
        Kind kind = Kind::RawFloat;
        Path path = Path::General;
        std::uint8_t ease = 0;
        float duration = 0.0f;
        float elapsed = 0.0f;
        float fromF = 0.0f, toF = 0.0f;
        void (*rawSet)(void*, float) = nullptr;
        void* rawContext = nullptr;
    };
    // Identity of a tween (handles name slots) and what only the other kinds read.
    struct Slot {
        std::uint32_t generation = 1;
        std::uint32_t active = 0;  // index into active_ while live
        bool live = false;
        bool snapping = false;
        int jumps = 1;
        float height = 0.0f;
        glm::vec3 fromV{0.0f}, toV{0.0f};
        glm::quat fromQ{1, 0, 0, 0}, toQ{1, 0, 0, 0};
        std::function<void(float)> set;
        std::vector<RoutineHandle> waiters;
    };

    TweenRef Add(GameObject& target, Kind kind, float duration);
    /// A tween's per-frame entry, in active_ or, while a frame advances, in added_ past it.
    Active& EntryAt(std::uint32_t index) {
        return index < active_.size() ? active_[index] : added_[index - active_.size()];
    }
    Active& ActiveOf(TweenHandle handle) { return EntryAt(slots_[handle.index].active); }
    /// The target a frame's loop looked up last, by its id's bits (0: none).
    struct Seen {
        std::uint64_t id = 0;
        GameObject* target = nullptr;
    };
    /// Everything but a fast tween of the target just seen: looks the target up, ends the tween
    /// if it is gone, advances the general kinds. `fast` tells the caller to take the short way.
    struct Other {
        Seen seen;
        bool fast = false;
    };
    Other AdvanceOther(std::size_t i, float dt, Seen seen);
    static Path PathOf(const Active& a);
    void AdvanceGeneral(std::size_t i, GameObject& target, float linear);
    void Apply(std::uint32_t slot, GameObject& target, float eased, float linear);
    void End(std::uint32_t slot);
    void Sweep();

    World& world_;
    std::vector<Active> active_;
    // Tweens started while a frame advances (by setters): they join active_ after the walk, so
    // the walk's entries never move under it.
    std::vector<Active> added_;
    bool advancing_ = false;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::vector<RoutineHandle> wake_;
    std::size_t activeCount_ = 0;
    std::size_t endedInPlace_ = 0;  // ended entries still in active_
};

}  // namespace cs
