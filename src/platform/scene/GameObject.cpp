/*
 * Maintains a tree of objects with their poses, active state and components. Only the local pose
 * is authoritative: world matrix, inverse, rotation and scale are caches, rebuilt through the
 * parent when a getter finds their stale bit set. World-space setters convert into the parent's
 * space and store a local value. Active state flows from parent to children, and the world is told
 * only after the whole subtree has been updated.
 */
#include "platform/scene/GameObject.hpp"

#include <algorithm>
#include <cmath>
#include <new>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "platform/scene/World.hpp"

namespace cs {

// A vector is turned about z first, then x, then y. EulerFromQuat relies on this order.
glm::quat QuatFromEuler(glm::vec3 degrees) {
    const glm::vec3 r = glm::radians(degrees);
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

glm::vec3 EulerFromQuat(glm::quat q) {
    // R = Ry * Rx * Rz; glm matrices are column-major: m[col][row].
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // In this order m[2][1] equals -sin(x). Rounding can push it slightly past 1, where asin would
    // return NaN.
    const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    // Beyond about 89.7 degrees of pitch, cos(x) is so small that both atan2 calls below would
    // work on noise.
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {  // gimbal lock: fold roll into yaw
        // Yaw and roll now turn about the same axis, so only their combination can be recovered:
        // (90, 30, 10) comes back as (90, 20, 0).
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    glm::vec3 d = glm::degrees(glm::vec3(x, y, z));
    for (int i = 0; i < 3; ++i) {
        // Keeps angles in (-180, 180], so a half turn is reported as 180 and not sometimes as
        // -180.
        if (d[i] <= -180.0f) d[i] += 360.0f;
        if (std::abs(d[i]) < 1e-4f) d[i] = 0.0f;  // no "-0" in dumps
    }
    return d;
}

GameObject::GameObject(World& world, ObjectId id, std::string name)
    : world_(&world), id_(id), name_(std::move(name)), poseStamp_(world.NextPoseStamp()) {}

GameObject::~GameObject() = default;

// The name and both lists are moved out before the destructor runs and moved back afterwards, so
// their allocated capacity can survive. Clearing components_ destroys any components left, while
// clearing children_ only drops pointers. The world reference is also taken first, because no
// member may be read after destruction.
void GameObject::Reuse(ObjectId id, std::string_view name) {
    std::string keptName = std::move(name_);
    keptName.assign(name);
    ChildList keptChildren = std::move(children_);
    keptChildren.clear();
    ComponentList keptComponents = std::move(components_);
    keptComponents.clear();
    World& world = *world_;
    // Built again in place, so no field can keep a value from its last life.
    this->~GameObject();
    new (this) GameObject(world, id, std::move(keptName));
    children_ = std::move(keptChildren);
    components_ = std::move(keptComponents);
}

// The world is notified even when the effective state stays the same, as when a child is switched
// on under an inactive parent.
void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    RecomputeActive(parent_ ? parent_->activeInHierarchy_ : true);
    world_->OnActiveChanged(*this);
}

// A destroyed object counts as inactive, and so does everything below it.
void GameObject::RecomputeActive(bool parentActive) {
    activeInHierarchy_ = parentActive && activeSelf_ && !destroyed_;
    for (GameObject* c : children_) c->RecomputeActive(activeInHierarchy_);
}

int GameObject::SiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : world_->Roots();
    const auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void GameObject::SetSiblingIndex(int index) {
    if (!parent_) return;  // root order is creation order
    auto& list = parent_->children_;
    list.erase(std::find(list.begin(), list.end(), this));
    // The index counts positions after removal: moving A to 5 in A, B, C clamps to 2 and gives B,
    // C, A.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
}

void GameObject::SetParent(GameObject* parent, bool keepWorldPose) {
    // Refusing itself and its own descendants keeps the tree free of cycles, which every recursive
    // walk here depends on.
    if (parent == parent_ || parent == this || (parent && parent->IsDescendantOf(*this))) return;
    // The world pose must be read before Reparent, because afterwards the same getters would
    // answer relative to the new parent.
    const glm::vec3 worldPos = Position();
    const glm::quat worldRot = Rotation();
    const glm::vec3 worldScale = LossyScale();
    world_->Reparent(*this, parent);
    if (keepWorldPose) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const glm::vec3 ps = parent_ ? parent_->LossyScale() : glm::vec3(1.0f);
        // Per-axis division undoes the product in LossyScale: world scale 2 under a parent of
        // scale 4 needs local scale 0.5.
        localScale_ = worldScale / ps;
        PoseChanged();
    }
    const bool wasActive = activeInHierarchy_;
    RecomputeActive(parent_ ? parent_->activeInHierarchy_ : true);
    if (wasActive != activeInHierarchy_) world_->OnActiveChanged(*this);
}

// An empty path returns this object. Each step takes the first child with the name and never
// backtracks, so with two children "a", a "b" under the second is not found by "a/b". Inactive
// children match too.
GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* node = this;
    while (!path.empty() && node) {
        const std::size_t slash = path.find('/');
        const std::string_view head = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (const GameObject* c : node->children_)
            if (c->name_ == head) {
                next = c;
                break;
            }
        node = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(node);
}

std::string GameObject::Path() const {
    return parent_ ? parent_->Path() + "/" + name_ : name_;
}

// An object is not its own descendant, so SetParent tests for that case separately.
bool GameObject::IsDescendantOf(const GameObject& ancestor) const {
    for (const GameObject* p = parent_; p; p = p->parent_)
        if (p == &ancestor) return true;
    return false;
}

// Children are told as well, since their world values are built from this object's.
void GameObject::MarkStale() {
    stale_ = kAllStale;
    poseStamp_ = world_->NextPoseStamp();
    for (GameObject* c : children_) c->PoseChanged();
}

const glm::mat4& GameObject::WorldMatrix() const {
    if (stale_ & kMatrixStale) {
        // Points are scaled, then rotated, then moved. Each cache clears only its own bit, so
        // reading the matrix leaves the others to be rebuilt when asked for.
        const glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) *
                                glm::mat4_cast(localRotation_) *
                                glm::scale(glm::mat4(1.0f), localScale_);
        worldMatrix_ = parent_ ? parent_->WorldMatrix() * local : local;
        stale_ &= static_cast<std::uint8_t>(~kMatrixStale);
    }
    return worldMatrix_;
}

glm::mat4 GameObject::LocalToWorld() const {
    return WorldMatrix();
}

// Uses the parent's matrix, so this object's own need not be built. With the parent at x = 5 and
// scale 2, unrotated, local x = 1 gives 7; SetPosition maps 7 back to 1.
glm::vec3 GameObject::Position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void GameObject::SetPosition(glm::vec3 p) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

glm::quat GameObject::Rotation() const {
    if (stale_ & kRotationStale) {
        worldRotation_ = parent_ ? parent_->Rotation() * localRotation_ : localRotation_;
        stale_ &= static_cast<std::uint8_t>(~kRotationStale);
    }
    return worldRotation_;
}

void GameObject::SetRotation(glm::quat q) {
    // Chosen so that parent rotation times local rotation gives q again.
    SetLocalRotation(parent_ ? glm::inverse(parent_->Rotation()) * q : q);
}

// Multiplies axis by axis and ignores rotation, so it matches the matrix only while no rotated
// child sits under an unevenly scaled parent.
glm::vec3 GameObject::LossyScale() const {
    if (stale_ & kScaleStale) {
        lossyScale_ = parent_ ? parent_->LossyScale() * localScale_ : localScale_;
        stale_ &= static_cast<std::uint8_t>(~kScaleStale);
    }
    return lossyScale_;
}

glm::vec3 GameObject::TransformPoint(glm::vec3 local) const {
    return glm::vec3(WorldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 GameObject::InverseTransformPoint(glm::vec3 world) const {
    // The inverse has its own bit, so objects that only transform outwards never pay for it.
    if (stale_ & kInverseStale) {
        worldInverse_ = glm::inverse(WorldMatrix());
        stale_ &= static_cast<std::uint8_t>(~kInverseStale);
    }
    return glm::vec3(worldInverse_ * glm::vec4(world, 1.0f));
}

void GameObject::LookAt(glm::vec3 point, glm::vec3 up) {
    const glm::vec3 dir = point - Position();
    // A target within about a millionth of a unit gives no usable direction, and normalizing zero
    // would yield NaN; the rotation is left as it was.
    if (glm::dot(dir, dir) < 1e-12f) return;
    // quatLookAtLH keeps +z as forward in our right-handed, y-up world.
    SetRotation(glm::quatLookAtLH(glm::normalize(dir), up));
}

// Takes ownership. The owner and list entry are set before the world is told, so its handler can
// already reach the object from the component.
Component& GameObject::AddComponent(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.object_ = this;
    components_.push_back(std::move(component));
    world_->OnComponentAdded(c);
    return c;
}

// Derived types match too, and the earliest added wins; enabled state is not considered.
Component* GameObject::Get(const ComponentType& type) const {
    for (const auto& c : components_)
        if (c->Type().IsA(type)) return c.get();
    return nullptr;
}

// Searches this object first, then each child's subtree in sibling order. An inactive object ends
// its branch, as nothing below it can be active.
Component* GameObject::GetInChildren(const ComponentType& type, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (Component* c = Get(type)) return c;
    for (const GameObject* child : children_)
        if (Component* c = child->GetInChildren(type, includeInactive)) return c;
    return nullptr;
}

// The search begins with this object itself and ignores active state.
Component* GameObject::GetInParent(const ComponentType& type) const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (Component* c = o->Get(type)) return c;
    return nullptr;
}

}  // namespace cs
