#include "platform/scene/World.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>

#include <sanitizer/asan_interface.h>

#include "platform/tween/TweenSystem.hpp"

namespace cs {

World::World() : tweens_(std::make_unique<TweenSystem>(*this)) {}

World::~World() {
    // Routines and tweens refer to components; end them before the objects go.
    tweens_.reset();
    for (Slot& s : slots_) {
        if (!s.object) continue;
        for (auto& c : s.object->components_) c->routines_.clear();
    }
    slots_.clear();
    for (auto& o : spareObjects_) ASAN_UNPOISON_MEMORY_REGION(o.get(), sizeof(GameObject));
}

std::size_t World::NextServiceKey() {
    static std::size_t next = 0;
    return next++;
}

void World::MissingService() {
    std::fprintf(stderr, "World: a component asked for a service that was never provided\n");
    std::abort();
}

// --- Objects ---------------------------------------------------------------------------------

GameObject& World::NewObject(std::string_view name) {
    std::uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& slot = slots_[index];
    const ObjectId id{index, slot.generation};
    if (!spareObjects_.empty()) {
        slot.object = std::move(spareObjects_.back());
        spareObjects_.pop_back();
        ASAN_UNPOISON_MEMORY_REGION(slot.object.get(), sizeof(GameObject));
        slot.object->Reuse(id, name);
    } else {
        slot.object = std::make_unique<GameObject>(*this, id, std::string(name));
    }
    ++liveCount_;
    return *slot.object;
}

void World::Recycle(std::unique_ptr<GameObject> object) {
    object->components_.clear();
    object->children_.clear();
    if (spareObjects_.size() >= kMaxSpareObjects) return;
    // Off limits to the address sanitizer while spare: a pointer kept past the free still trips.
    ASAN_POISON_MEMORY_REGION(object.get(), sizeof(GameObject));
    spareObjects_.push_back(std::move(object));
}

void World::ReserveObjects(std::size_t count) {
    const std::size_t target = std::min(spareObjects_.size() + count, kMaxSpareObjects);
    if (target <= spareObjects_.size()) return;
    // Room for the most spares and their slots too: freeing and remaking them later never grows
    // a list.
    spareObjects_.reserve(kMaxSpareObjects);
    slots_.reserve(slots_.size() + count);
    freeSlots_.reserve(slots_.capacity());
    while (spareObjects_.size() < target) {
        auto object = std::make_unique<GameObject>(*this, ObjectId{}, std::string());
        object->name_.reserve(kSpareNameBytes);  // room for a copy's name, as a used one has
        ASAN_POISON_MEMORY_REGION(object.get(), sizeof(GameObject));
        spareObjects_.push_back(std::move(object));
    }
}

GameObject& World::CreateObject(std::string_view name, GameObject* parent) {
    GameObject& o = NewObject(name);
    if (parent) {
        o.parent_ = parent;
        parent->children_.push_back(&o);
        o.isTemplate_ = parent->isTemplate_;
        o.RecomputeActive(parent->activeInHierarchy_);
    } else {
        roots_.push_back(&o);
    }
    if (!o.isTemplate_) pendingStart_.push_back(&o);
    return o;
}

void World::MarkTemplate(GameObject& root) {
    ForEachInTree(root, [&](GameObject& o) {
        o.isTemplate_ = true;
        std::erase(pendingStart_, &o);
    });
    if (!root.parent_) std::erase(roots_, &root);
}

void World::ForEachInTree(GameObject& root, auto&& fn) {
    fn(root);
    // Index loop: callbacks may add children.
    for (std::size_t i = 0; i < root.children_.size(); ++i) ForEachInTree(*root.children_[i], fn);
}

GameObject* World::FindByPath(std::string_view path) const {
    const std::size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (GameObject* r : roots_) {
        if (r->Name() != head) continue;
        if (slash == std::string_view::npos) return r;
        if (GameObject* found = r->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

std::vector<GameObject*> World::AllObjects() const {
    std::vector<GameObject*> out;
    out.reserve(liveCount_);
    for (const Slot& s : slots_)
        if (s.object) out.push_back(s.object.get());
    return out;
}

void World::Reparent(GameObject& object, GameObject* parent) {
    auto& from = object.parent_ ? object.parent_->children_ : roots_;
    std::erase(from, &object);
    object.parent_ = parent;
    object.PoseChanged();
    (parent ? parent->children_ : roots_).push_back(&object);
}

void World::Start() {
    std::vector<GameObject*> batch;
    batch.swap(pendingStart_);
    for (GameObject* o : batch) o->live_ = true;
    std::vector<Component*> comps;
    for (GameObject* o : batch)
        for (auto& c : o->components_) comps.push_back(c.get());
    // Every creation before any activation, so single instances exist when others activate.
    for (Component* c : comps) CreateComponent(*c);
    for (Component* c : comps) UpdateActivation(*c);
}

GameObject& World::CopyTree(const GameObject& source, GameObject* parent, CopyMap& map) {
    GameObject& o = NewObject(source.name_);
    o.tag_ = source.tag_;
    o.activeSelf_ = source.activeSelf_;
    o.localPosition_ = source.localPosition_;
    o.localRotation_ = source.localRotation_;
    o.localScale_ = source.localScale_;
    o.parent_ = parent;
    if (parent) parent->children_.push_back(&o);
    map.emplace_back(&source, &o);
    for (const auto& c : source.components_) {
        std::unique_ptr<Component> copy = c->Type().clone(*c);
        copy->object_ = &o;
        o.components_.push_back(std::move(copy));
    }
    for (const GameObject* child : source.children_) CopyTree(*child, &o, map);
    return o;
}

namespace {

using CopyPair = std::pair<const GameObject*, GameObject*>;

// The copy of `source` in a map sorted by source, or null when it was not copied.
GameObject* CopyOf(const std::vector<CopyPair>& sorted, const GameObject* source) {
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), source,
                                     [](const CopyPair& p, const GameObject* s) {
                                         return std::less<const GameObject*>{}(p.first, s);
                                     });
    return it != sorted.end() && it->first == source ? it->second : nullptr;
}

// Points references that lead into the copied tree at the copy.
void RemapPointer(void* slot, const FieldInfo& f, const std::vector<CopyPair>& sorted) {
    if (f.kind == FieldKind::Object) {
        GameObject* p = f.ObjectAt(slot);
        if (GameObject* copy = p ? CopyOf(sorted, p) : nullptr) f.SetObjectAt(slot, copy);
    } else if (f.kind == FieldKind::Component) {
        Component* p = f.ComponentAt(slot);
        if (!p) return;
        GameObject* copy = CopyOf(sorted, &p->Object());
        if (!copy) return;
        const auto& from = p->Object().Components();
        const auto pos =
            std::find_if(from.begin(), from.end(), [&](const auto& c) { return c.get() == p; });
        f.SetComponentAt(slot, copy->Components()[pos - from.begin()].get());
    }
}

}  // namespace

GameObject& World::Instantiate(const GameObject& source, GameObject* parent) {
    // The template's own pose is taken as local to the parent it is made under.
    if (!parent) return Instantiate(source, source.LocalPosition(), source.LocalRotation());
    return Instantiate(source, parent->TransformPoint(source.LocalPosition()),
                       parent->Rotation() * source.LocalRotation(), parent);
}

GameObject& World::Instantiate(const GameObject& source, glm::vec3 position, glm::quat rotation,
                               GameObject* parent) {
    CopyMap pairs = spareMaps_.Take();
    GameObject& root = CopyTree(source, nullptr, pairs);
    CopyMap map = spareMaps_.Take();
    map.assign(pairs.begin(), pairs.end());
    std::sort(map.begin(), map.end(), [](const CopyPair& a, const CopyPair& b) {
        return std::less<const GameObject*>{}(a.first, b.first);
    });
    for (auto& [from, to] : pairs) {
        for (auto& c : to->components_) {
            for (const FieldInfo* f : c->Type().AllFields()) {
                if (f->kind != FieldKind::Object && f->kind != FieldKind::Component) continue;
                void* member = f->Address(c.get());
                if (!f->isList) {
                    RemapPointer(member, *f, map);
                    continue;
                }
                const std::size_t n = f->listSize(member);
                for (std::size_t i = 0; i < n; ++i) RemapPointer(f->listAt(member, i), *f, map);
            }
        }
    }
    if (parent) {
        root.parent_ = parent;
        root.PoseChanged();
        parent->children_.push_back(&root);
    } else {
        roots_.push_back(&root);
    }
    root.SetPosition(position);
    root.SetRotation(rotation);
    root.RecomputeActive(parent ? parent->activeInHierarchy_ : true);

    std::vector<Component*> comps = spareComponentLists_.Take();
    for (auto& [from, to] : pairs) {
        to->live_ = true;
        for (auto& c : to->components_) comps.push_back(c.get());
    }
    spareMaps_.Give(std::move(pairs));
    spareMaps_.Give(std::move(map));
    for (Component* c : comps) CreateComponent(*c);
    for (Component* c : comps) UpdateActivation(*c);
    spareComponentLists_.Give(std::move(comps));
    return root;
}

void World::Destroy(GameObject& object) {
    if (object.destroyed_) return;
    ForEachInTree(object, [&](GameObject& o) {
        o.destroyed_ = true;
        for (auto& c : o.components_) c->destroying_ = true;
        // Each object by its own id: one moved out of the tree before the frame ends still goes.
        pendingDestroy_.push_back(o.Id());
    });
    // Deactivate now: a destroyed object takes part in nothing for the rest of the frame.
    object.RecomputeActive(object.parent_ ? object.parent_->activeInHierarchy_ : true);
    OnActiveChanged(object);
}

void World::FlushDestroys() {
    if (pendingDestroy_.empty()) return;
    // The batch takes the pending list's buffer and leaves a spare one in its place.
    std::vector<ObjectId> batch = spareIdLists_.Take();
    batch.swap(pendingDestroy_);
    // The two buffers take turns: each gets the room the larger has, once, so that a frame
    // destroying no more than ever before never grows the one it happens to hold.
    pendingDestroy_.reserve(batch.capacity());
    // The trees as they stand now: an object moved (or made) under a destroyed one since the
    // call goes with it. Those are inactive already (their parent is), so marking is enough.
    std::vector<GameObject*> doomed = spareObjectLists_.Take();
    for (ObjectId id : batch) {
        GameObject* root = Get(id);
        if (!root || root->doomed_) continue;
        ForEachInTree(*root, [&](GameObject& o) {
            if (o.doomed_) return;
            o.doomed_ = true;
            o.destroyed_ = true;
            for (auto& c : o.components_) c->destroying_ = true;
            doomed.push_back(&o);
        });
    }
    spareIdLists_.Give(std::move(batch));
    // Frame lists hold raw pointers: drop entries of components about to be freed.
    auto dropDoomed = [](std::vector<Component*>& list) {
        std::erase_if(list, [](Component* c) { return !c || c->destroying_; });
    };
    dropDoomed(frameList_);
    dropDoomed(lateList_);
    dropDoomed(fixedList_);
    dropDoomed(pendingAdds_);
    dropDoomed(firstFrame_);
    std::erase_if(pendingStart_, [](GameObject* o) { return o->doomed_; });
    for (GameObject* o : doomed)
        for (WorldSystem* s : systems_) s->OnObjectDestroyed(*o);
    for (GameObject* o : doomed) {
        // Children of a doomed object go with it; only the tops leave a living list.
        if (o->parent_ && o->parent_->doomed_) continue;
        std::erase(o->parent_ ? o->parent_->children_ : roots_, o);
    }
    for (GameObject* o : doomed) {
        if (mainCamera_ == o->Id()) mainCamera_ = {};
        Slot& slot = slots_[o->Id().index];
        if (++slot.generation == 0) slot.generation = 1;
        freeSlots_.push_back(o->Id().index);
        --liveCount_;
    }
    for (GameObject* o : doomed) Recycle(std::move(slots_[o->Id().index].object));
    doomed.clear();
    spareObjectLists_.Give(std::move(doomed));
}

// --- Lifecycle -------------------------------------------------------------------------------

void World::OnComponentAdded(Component& c) {
    if (!c.object_->live_ || c.object_->isTemplate_) return;
    CreateComponent(c);
    UpdateActivation(c);
}

void World::CreateComponent(Component& c) {
    if (c.created_) return;
    c.created_ = true;
    c.creationOrder_ = nextCreationOrder_++;
    c.OnCreate();
}

void World::UpdateActivation(Component& c) {
    GameObject& o = *c.object_;
    const bool want = c.created_ && c.enabled_ && o.live_ && !o.isTemplate_ && !o.destroyed_ &&
                      o.activeInHierarchy_;
    if (want && !c.activated_)
        Activate(c);
    else if (!want && c.activated_)
        Deactivate(c);
}

void World::Activate(Component& c) {
    c.activated_ = true;
    AddToLists(c);
    if (!c.firstFrameDone_) {
        firstFrame_.push_back(&c);
        firstFramesDue_ = true;
    }
    c.OnActivate();
}

void World::Deactivate(Component& c) {
    c.activated_ = false;
    c.OnDeactivate();
}

void World::OnActiveChanged(GameObject& root) {
    ForEachInTree(root, [&](GameObject& o) {
        if (!o.live_) return;
        for (std::size_t i = 0; i < o.components_.size(); ++i) {
            Component& c = *o.components_[i];
            // Routines belong to the object's life, not the component's enabled flag.
            if (!o.activeInHierarchy_) c.StopAllRoutines();
            UpdateActivation(c);
        }
    });
}

void World::OnEnabledChanged(Component& c) {
    UpdateActivation(c);
}

void World::AddToLists(Component& c) {
    const ComponentType& t = c.Type();
    if (!t.hasFrame && !t.hasLateFrame && !t.hasFixedStep) return;
    if (iterating_ > 0) {
        pendingAdds_.push_back(&c);
        return;
    }
    auto insert = [&](std::vector<Component*>& list) {
        if (std::find(list.begin(), list.end(), &c) != list.end()) return;
        const auto at =
            std::upper_bound(list.begin(), list.end(), &c, [](Component* a, Component* b) {
                return a->creationOrder_ < (b ? b->creationOrder_ : ~0ull);
            });
        list.insert(at, &c);
    };
    if (t.hasFrame) insert(frameList_);
    if (t.hasLateFrame) insert(lateList_);
    if (t.hasFixedStep) insert(fixedList_);
}

void World::FlushPendingLists() {
    if (iterating_ > 0 || pendingAdds_.empty()) return;
    std::vector<Component*> adds;
    adds.swap(pendingAdds_);
    for (Component* c : adds)
        if (c->activated_) AddToLists(*c);
}

void World::RunList(std::vector<Component*>& list, void (Component::*hook)()) {
    ++iterating_;
    bool holes = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i];
        if (!c || !c->activated_) {
            holes = true;
            continue;
        }
        (c->*hook)();
    }
    --iterating_;
    if (holes && iterating_ == 0)
        std::erase_if(list, [](Component* c) { return !c || !c->activated_; });
    FlushPendingLists();
}

void World::RunFirstFrames() {
    // The list also holds components deactivated before their first frame; only an activation
    // can make one of them due, so without one since the last pass there is nothing to look at.
    if (!firstFramesDue_) return;
    firstFramesDue_ = false;
    for (std::size_t i = 0; i < firstFrame_.size(); ++i) {
        Component* c = firstFrame_[i];
        if (c->firstFrameDone_ || !c->activated_) continue;
        c->firstFrameDone_ = true;
        c->OnFirstFrame();
    }
    std::erase_if(firstFrame_, [](Component* c) { return c->firstFrameDone_; });
}

void World::RunFixedStep(float dt) {
    time_.inFixedStep = true;
    routines_.BeginFixedStep();
    RunList(fixedList_, &Component::OnFixedStep);
    for (WorldSystem* s : systems_) s->OnFixedStep(dt);
    routines_.ResumeFixedStepWaits();
    time_.fixedTime += dt;
    time_.inFixedStep = false;
}

void World::Step(float dt) {
    if (held_) {
        time_.heldTime += dt;
        for (WorldSystem* s : systems_) s->OnFrameBegin();
        for (WorldSystem* s : systems_) s->OnFrameEnd();
        return;  // a press that resumes takes effect from the next frame
    }
    time_.deltaTime = dt;
    time_.time += dt;
    routines_.SetNow(time_.time);
    routines_.BeginFrame();

    // Latch input edges.
    for (WorldSystem* s : systems_) s->OnFrameBegin();

    // Fixed steps, each with the physics step and its trigger callbacks.
    fixedAccumulator_ += dt;
    int steps = 0;
    const bool capped = maxFixedSteps_ > 0;
    while (fixedAccumulator_ + 1e-9 >= time_.fixedDeltaTime &&
           (!capped || steps < maxFixedSteps_)) {
        fixedAccumulator_ -= time_.fixedDeltaTime;
        RunFixedStep(time_.fixedDeltaTime);
        ++steps;
    }
    if (capped && steps == maxFixedSteps_) fixedAccumulator_ = 0.0;

    // Before the first frame, then the frame step.
    RunFirstFrames();
    RunList(frameList_, &Component::OnFrame);
    for (WorldSystem* s : systems_) s->OnFrame(dt);

    // Routines waiting for the next frame or for elapsed time.
    routines_.ResumeFrameAndTimeWaits(time_.time);

    // Tweens; their completions resume waiting routines.
    tweens_->Advance(dt);

    // Late frame step. Components activated since the frame step (by routines, tweens or
    // other frame steps) get their first-frame call before any other hook of theirs.
    RunFirstFrames();
    RunList(lateList_, &Component::OnLateFrame);

    // Animation IK pass.
    RunFirstFrames();
    for (WorldSystem* s : systems_) s->OnIkPass();

    // Deferred destroys.
    FlushDestroys();

    // A scene load asked for during the frame.
    if (!pendingScene_.empty()) SwapScene();
    for (WorldSystem* s : systems_) s->OnFrameEnd();
    ++time_.frame;
}

void World::SetPaused(bool paused) {
    if (paused_ == paused) return;
    paused_ = paused;
    for (GameObject* o : AllObjects())
        for (auto& c : o->components_)
            if (c->activated_) c->OnApplicationPause(paused);
}

void World::Quit() {
    if (quitDone_) return;
    quitDone_ = true;
    quitRequested_ = true;
    for (GameObject* o : AllObjects())
        for (auto& c : o->components_)
            if (c->activated_) c->OnApplicationQuit();
}

void World::RemoveSystem(WorldSystem& system) {
    std::erase(systems_, &system);
}

}  // namespace cs
