#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/routine/RoutineScheduler.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/Id.hpp"
#include "platform/scene/Template.hpp"
#include "platform/services/Time.hpp"

namespace cs {

class TweenSystem;

/// A subsystem the world's frame calls at its fixed stages (physics, navigation, animation,
/// input). Systems are owned elsewhere (the Runtime) and registered with AddSystem.
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void OnFrameBegin() {}
    /// After the components' fixed steps: the physics step and its trigger callbacks.
    virtual void OnFixedStep(float /*dt*/) {}
    /// After the components' frame steps (navigation agents move here).
    virtual void OnFrame(float /*dt*/) {}
    virtual void OnIkPass() {}
    /// Last in every step, held or not, after destroys and a scene swap.
    virtual void OnFrameEnd() {}
    /// An object is about to be freed at the end of the frame.
    virtual void OnObjectDestroyed(GameObject& /*object*/) {}
};

/// Owns every scene object and runs the frame.
///
/// Frame order: input latched; fixed steps (components, then the physics step with trigger
/// callbacks, then routines waiting for a fixed step: a wait made in a fixed step or a trigger
/// callback resumes in the following fixed step); frame step; routines waiting for the next
/// frame or for time; tweens; late frame step; IK pass; deferred destroys. Before the frame
/// step, the late frame step and the IK pass, components activated since get their first-frame
/// call, so no frame hook of a component runs before it.
class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- Objects ------------------------------------------------------------------------------
    /// A dormant object: its components get no calls until Start (or it is part of a template).
    GameObject& CreateObject(std::string_view name, GameObject* parent = nullptr);
    /// Marks the tree under `root` as a template: copied by Instantiate, never live itself.
    void MarkTemplate(GameObject& root);
    /// Brings every dormant object to life, as loading a scene does: creation of all their
    /// components in order, then activation of those enabled and active in the hierarchy.
    void Start();
    /// Deep copy of `source` with its components and field values; references into the copied
    /// tree point into the copy. Creation and activation run inside the call.
    GameObject& Instantiate(const GameObject& source, glm::vec3 position, glm::quat rotation,
                            GameObject* parent = nullptr);
    /// As above, placed by the source's own pose, taken as local to `parent` when there is one.
    GameObject& Instantiate(const GameObject& source, GameObject* parent = nullptr);
    /// Destroyed at the end of the frame; deactivated (and its routines stopped) at once.
    void Destroy(GameObject& object);

    GameObject* Get(ObjectId id) const {
        if (!id || id.index >= slots_.size()) return nullptr;
        const Slot& s = slots_[id.index];
        return s.generation == id.generation ? s.object.get() : nullptr;
    }
    const GameObject::ChildList& Roots() const { return roots_; }
    /// By slash-separated path from a root ("Clinic/Player").
    GameObject* FindByPath(std::string_view path) const;
    /// Every object (live, dormant and template) in creation order.
    std::vector<GameObject*> AllObjects() const;
    /// Whether `pred` holds for any object, in the order of AllObjects, without making a list.
    template <class Pred>
    bool AnyObject(Pred&& pred) const {
        for (const Slot& s : slots_)
            if (s.object && pred(static_cast<const GameObject&>(*s.object))) return true;
        return false;
    }
    std::size_t ObjectCount() const { return liveCount_; }
    /// Makes `count` spare objects now (up to the most kept), so that as many objects past the
    /// most this world has held can be made later without the heap: for a component that knows
    /// at activation how many it may make in play (a stack's books).
    void ReserveObjects(std::size_t count);
    std::size_t SpareObjectCount() const { return spareObjects_.size(); }

    // --- Scene loads --------------------------------------------------------------------------
    /// Reads a scene file into dormant objects; returns an error message, empty on success.
    using SceneLoader = std::function<std::string(const std::string& scene)>;
    void SetSceneLoader(SceneLoader loader) { sceneLoader_ = std::move(loader); }
    /// Replaces the scene at the end of this frame: every root object except templates and
    /// those kept across loads is destroyed, then `scene` is loaded and started. The last
    /// request in a frame wins.
    void LoadScene(std::string scene) { pendingScene_ = std::move(scene); }
    const std::string& PendingScene() const { return pendingScene_; }
    /// Keeps the whole tree `object` belongs to (from its root down) through later loads.
    void KeepAcrossLoads(GameObject& object);
    bool IsKeptAcrossLoads(const GameObject& object) const;

    GameObject* MainCamera() const { return Get(mainCamera_); }
    void SetMainCamera(GameObject* camera) { mainCamera_ = camera ? camera->Id() : ObjectId{}; }

    // --- Frame --------------------------------------------------------------------------------
    /// Advances the world by `dt` seconds of game time.
    void Step(float dt);
    /// At most this many fixed steps a frame, the time beyond dropped, so that a long hitch in a
    /// window cannot spiral; 0 runs every fixed step the time asks for (headless runs, whose
    /// frame time is chosen, so physics keeps its rate whatever it is).
    void SetMaxFixedStepsPerFrame(int steps) { maxFixedSteps_ = steps; }
    static constexpr int kDefaultMaxFixedSteps = 8;
    void SetPaused(bool paused);
    /// The player's pause: while held a frame only latches input and presses UI buttons (so the
    /// button that resumes still works); no step, routine, tween or physics runs and game time
    /// stands still.
    void SetHeld(bool held) { held_ = held; }
    bool Held() const { return held_; }
    void Quit();
    bool QuitRequested() const { return quitRequested_; }
    void RequestQuit() { quitRequested_ = true; }

    Time& GetTime() { return time_; }
    const Time& GetTime() const { return time_; }
    RoutineScheduler& Routines() { return routines_; }
    TweenSystem& Tweens() { return *tweens_; }

    // --- Services and systems -----------------------------------------------------------------
    void AddSystem(WorldSystem& system) { systems_.push_back(&system); }
    void RemoveSystem(WorldSystem& system);
    /// Makes `service` reachable from components as GetWorld().Service<S>().
    template <class S>
    void Provide(S& service) {
        const std::size_t key = ServiceKey<S>();
        if (services_.size() <= key) services_.resize(key + 1, nullptr);
        services_[key] = &service;
    }
    template <class S>
    S* TryService() const {
        const std::size_t key = ServiceKey<S>();
        return key < services_.size() ? static_cast<S*>(services_[key]) : nullptr;
    }
    template <class S>
    S& Service() const {
        S* s = TryService<S>();
        if (!s) MissingService();
        return *s;
    }

    // --- Used by GameObject and Component ----------------------------------------------------
    void OnComponentAdded(Component& component);
    void OnActiveChanged(GameObject& root);
    void OnEnabledChanged(Component& component);
    /// Moves `object` under `parent` (null: to the roots), at the end of the sibling list.
    void Reparent(GameObject& object, GameObject* parent);
    /// A pose stamp no object of this world has had yet (GameObject::PoseStamp).
    std::uint64_t NextPoseStamp() { return ++poseStamps_; }
    bool IsIterating() const { return iterating_ > 0; }

private:
    static std::size_t NextServiceKey();
    template <class S>
    static std::size_t ServiceKey() {
        static const std::size_t key = NextServiceKey();
        return key;
    }
    [[noreturn]] static void MissingService();

    GameObject& NewObject(std::string_view name);  // a fresh slot, counted live
    /// Frees an object's components and keeps the object for a later NewObject.
    void Recycle(std::unique_ptr<GameObject> object);
    void CreateComponent(Component& c);
    void UpdateActivation(Component& c);
    void Activate(Component& c);
    void Deactivate(Component& c);
    void AddToLists(Component& c);
    void ForEachInTree(GameObject& root, auto&& fn);
    void RunFixedStep(float dt);
    void RunFirstFrames();
    void RunList(std::vector<Component*>& list, void (Component::*hook)());
    void FlushPendingLists();
    void FlushDestroys();
    void SwapScene();
    using CopyMap = std::vector<std::pair<const GameObject*, GameObject*>>;
    GameObject& CopyTree(const GameObject& source, GameObject* parent, CopyMap& map);
    /// Scratch lists of Instantiate and FlushDestroys, kept so that making and freeing objects
    /// reuses their buffers (Instantiate nests: creation hooks instantiate too).
    template <class T>
    struct Spares {
        std::vector<std::vector<T>> lists;
        std::vector<T> Take() {
            if (lists.empty()) return {};
            std::vector<T> v = std::move(lists.back());
            lists.pop_back();
            v.clear();
            return v;
        }
        void Give(std::vector<T>&& v) { lists.push_back(std::move(v)); }
    };

    struct Slot {
        std::unique_ptr<GameObject> object;
        std::uint32_t generation = 1;
    };
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> freeSlots_;
    GameObject::ChildList roots_;
    std::vector<GameObject*> pendingStart_;  // dormant objects, in creation order
    std::vector<ObjectId> pendingDestroy_;
    std::vector<std::unique_ptr<GameObject>> spareObjects_;  // freed, kept for their buffers
    static constexpr std::size_t kMaxSpareObjects = 1024;
    static constexpr std::size_t kSpareNameBytes = 31;
    Spares<std::pair<const GameObject*, GameObject*>> spareMaps_;
    Spares<Component*> spareComponentLists_;
    Spares<GameObject*> spareObjectLists_;
    Spares<ObjectId> spareIdLists_;
    std::size_t liveCount_ = 0;
    std::uint64_t nextCreationOrder_ = 1;
    std::uint64_t poseStamps_ = 0;

    // Components with a step of that kind, in creation order; null holes are compacted later.
    std::vector<Component*> frameList_, lateList_, fixedList_;
    std::vector<Component*> pendingAdds_;
    std::vector<Component*> firstFrame_;
    bool firstFramesDue_ = false;  // a component was activated since the last first-frame pass
    int iterating_ = 0;

    Time time_;
    double fixedAccumulator_ = 0.0;
    int maxFixedSteps_ = kDefaultMaxFixedSteps;
    RoutineScheduler routines_;
    std::unique_ptr<TweenSystem> tweens_;
    std::vector<WorldSystem*> systems_;
    std::vector<void*> services_;
    ObjectId mainCamera_;
    SceneLoader sceneLoader_;
    std::string pendingScene_;
    std::vector<ObjectId> kept_;  // roots kept across scene loads
    bool paused_ = false;
    bool held_ = false;
    bool quitRequested_ = false;
    bool quitDone_ = false;
};

}  // namespace cs
