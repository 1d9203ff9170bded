#pragma once
#include <bit>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "platform/routine/FramePool.hpp"
#include "platform/scene/Component.hpp"
#include "platform/scene/Id.hpp"

namespace cs {

class World;

/// Rotation from Euler degrees, applied z, then x, then y (yaw outermost), as authored content
/// writes them.
glm::quat QuatFromEuler(glm::vec3 degrees);
/// Euler degrees in (-180, 180] for each axis, the inverse of QuatFromEuler.
glm::vec3 EulerFromQuat(glm::quat q);

/// Whether two vectors or quaternions hold the same bits: equal values that differ, a -0 and a
/// 0 or two NaNs, are told apart. A pose set to what it holds changes nothing, so it stales
/// nothing and keeps the object's stamp (the camera, arrows and signs set their pose every
/// frame, mostly to the same value).
template <class V>
bool SameBits(const V& a, const V& b) {
    for (typename V::length_type i = 0; i < V::length(); ++i)
        if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i])) return false;
    return true;
}

/// A scene object: name, tag, active flag, place in the tree, transform and components.
/// Objects are owned by their World; hold an ObjectId where the object may be destroyed.
class GameObject {
public:
    // Pooled: objects come and go with every coin and book, and so do these lists.
    using ChildList = std::vector<GameObject*, FrameAllocator<GameObject*>>;
    using ComponentList =
        std::vector<std::unique_ptr<Component>, FrameAllocator<std::unique_ptr<Component>>>;

    GameObject(World& world, ObjectId id, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    ObjectId Id() const { return id_; }
    World& GetWorld() const { return *world_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    // --- Activation ---------------------------------------------------------------------------
    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    /// Part of a template tree: never live, never called.
    bool IsTemplate() const { return isTemplate_; }
    /// Its components have been created (scene started or instantiated).
    bool IsLive() const { return live_; }
    bool IsDestroyed() const { return destroyed_; }

    // --- Hierarchy ----------------------------------------------------------------------------
    GameObject* Parent() const { return parent_; }
    const ChildList& Children() const { return children_; }
    GameObject* Child(std::size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    /// Re-parents (null: to the root). With `keepWorldPose` the world pose is unchanged.
    void SetParent(GameObject* parent, bool keepWorldPose = true);
    /// Descendant by a slash-separated path of names ("Balloon/Text").
    GameObject* Find(std::string_view path) const;
    /// Names from the root down, joined by '/'.
    std::string Path() const;
    bool IsDescendantOf(const GameObject& ancestor) const;

    // --- Transform (metres, degrees for Euler angles) -----------------------------------------
    // World values are cached and derived again only after a local pose in the chain changed.
    glm::vec3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(glm::vec3 p) {
        if (SameBits(p, localPosition_)) return;
        localPosition_ = p;
        PoseChanged();
    }
    glm::quat LocalRotation() const { return localRotation_; }
    void SetLocalRotation(glm::quat q) {
        const glm::quat n = glm::normalize(q);
        if (SameBits(n, localRotation_)) return;
        localRotation_ = n;
        PoseChanged();
    }
    glm::vec3 LocalEuler() const { return EulerFromQuat(localRotation_); }
    void SetLocalEuler(glm::vec3 degrees) {
        const glm::quat q = QuatFromEuler(degrees);
        if (SameBits(q, localRotation_)) return;
        localRotation_ = q;
        PoseChanged();
    }
    glm::vec3 LocalScale() const { return localScale_; }
    void SetLocalScale(glm::vec3 s) {
        if (SameBits(s, localScale_)) return;
        localScale_ = s;
        PoseChanged();
    }

    glm::vec3 Position() const;
    void SetPosition(glm::vec3 p);
    glm::quat Rotation() const;
    void SetRotation(glm::quat q);
    glm::vec3 Euler() const { return EulerFromQuat(Rotation()); }
    void SetEuler(glm::vec3 degrees) { SetRotation(QuatFromEuler(degrees)); }
    glm::vec3 LossyScale() const;
    glm::mat4 LocalToWorld() const;
    glm::vec3 TransformPoint(glm::vec3 local) const;
    glm::vec3 InverseTransformPoint(glm::vec3 world) const;
    glm::vec3 Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 Right() const { return Rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 Up() const { return Rotation() * glm::vec3(0, 1, 0); }
    /// Turns the object so its forward points at `point`.
    void LookAt(glm::vec3 point, glm::vec3 up = {0, 1, 0});
    /// A number that changes whenever the world pose may have (its own local pose, an
    /// ancestor's, or its parent): a reader that kept the last one it saw skips re-deriving what
    /// it made from the pose while it holds. No two objects of a world ever share one. It may
    /// also change with the pose as it was (a value set to itself).
    std::uint64_t PoseStamp() const {
        // A fresh matrix is what lets the next change in the chain reach this object's stamp:
        // the marking walk stops only at objects whose every cached value is stale already.
        if (stale_ & kMatrixStale) WorldMatrix();
        return poseStamp_;
    }

    // --- Components ---------------------------------------------------------------------------
    /// Adds a component; on a live object its creation (and activation) run inside the call.
    template <class T>
    T& Add() {
        return static_cast<T&>(AddComponent(std::make_unique<T>()));
    }
    Component& Add(const ComponentType& type) { return AddComponent(type.create()); }
    Component& AddComponent(std::unique_ptr<Component> component);

    Component* Get(const ComponentType& type) const;
    Component* GetInChildren(const ComponentType& type, bool includeInactive = false) const;
    Component* GetInParent(const ComponentType& type) const;
    template <class T>
    T* Get() const {
        return static_cast<T*>(Get(T::StaticType()));
    }
    /// This object first, then its descendants depth first.
    template <class T>
    T* GetInChildren(bool includeInactive = false) const {
        return static_cast<T*>(GetInChildren(T::StaticType(), includeInactive));
    }
    /// This object first, then its ancestors.
    template <class T>
    T* GetInParent() const {
        return static_cast<T*>(GetInParent(T::StaticType()));
    }
    /// Every component that is a T, in order: a view walked in place, so it allocates nothing
    /// (frame code calls it). Adding components to the object ends the walk's validity.
    template <class T>
    class ComponentsOf {
    public:
        using Slot = std::unique_ptr<Component>;
        class Iterator {
        public:
            Iterator(const Slot* first, const Slot* last) : at_(first), end_(last) { Skip(); }
            T* operator*() const { return static_cast<T*>(at_->get()); }
            Iterator& operator++() {
                ++at_;
                Skip();
                return *this;
            }
            bool operator==(const Iterator& other) const { return at_ == other.at_; }

        private:
            void Skip() {
                while (at_ != end_ && !(*at_)->Type().IsA(T::StaticType())) ++at_;
            }
            const Slot* at_;
            const Slot* end_;
        };
        explicit ComponentsOf(const ComponentList& list)
            : begin_(list.data()), end_(list.data() + list.size()) {}
        Iterator begin() const { return {begin_, end_}; }
        Iterator end() const { return {end_, end_}; }

    private:
        const Slot* begin_;
        const Slot* end_;
    };
    template <class T>
    ComponentsOf<T> GetAll() const {
        return ComponentsOf<T>(components_);
    }
    const ComponentList& Components() const { return components_; }

private:
    friend class World;

    void RecomputeActive(bool parentActive);
    /// Marks this object's and every descendant's cached world values stale. A stale object's
    /// descendants are all stale, so the walk stops at one already marked.
    void PoseChanged() {
        if (stale_ != kAllStale) MarkStale();
    }

    void MarkStale();
    const glm::mat4& WorldMatrix() const;

    /// A freed object made new again under `id` (the world keeps freed objects for this): every
    /// field as a fresh one's, but the name and the lists keep their buffers.
    void Reuse(ObjectId id, std::string_view name);

    World* world_;
    ObjectId id_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool isTemplate_ = false;
    bool live_ = false;
    bool destroyed_ = false;
    bool doomed_ = false;  // being freed at this frame's end
    GameObject* parent_ = nullptr;
    ChildList children_;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    // The cache: each value with its own stale bit, so reading one derives only what it needs.
    enum : std::uint8_t {
        kMatrixStale = 1,
        kInverseStale = 2,
        kRotationStale = 4,
        kScaleStale = 8
    };
    static constexpr std::uint8_t kAllStale =
        kMatrixStale | kInverseStale | kRotationStale | kScaleStale;
    mutable std::uint8_t stale_ = kAllStale;
    std::uint64_t poseStamp_;  // from the world's count, renewed by every MarkStale
    mutable glm::mat4 worldMatrix_{1.0f};
    mutable glm::mat4 worldInverse_{1.0f};
    mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable glm::vec3 lossyScale_{1.0f};
    ComponentList components_;
};

}  // namespace cs
