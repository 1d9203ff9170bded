#pragma once
#include <glm/vec3.hpp>

#include "platform/scene/Component.hpp"

namespace cs {

struct NavBox;

/// A navigation agent on the walkable mesh. It moves and turns its object; agents avoid each
/// other. HasPath is true from SetDestination until the agent arrives within stoppingDistance
/// (or, held off by a wall or other agents, comes no closer for half a second within two radii).
/// Disabled, it leaves the crowd; enabled, it joins at the mesh point nearest its object.
class NavAgent : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    NavAgent() = default;
    /// Copies the authored settings; a copy starts off the crowd with no path.
    NavAgent(const NavAgent& other);

    float speed = 3.5f;           // metres per second
    float acceleration = 8.0f;    // metres per second squared
    float angularSpeed = 720.0f;  // degrees per second
    float stoppingDistance = 0.1f;
    float radius = 0.35f;
    float height = 1.8f;
    /// Moved by something else (a character mover): the crowd never moves it, it only takes
    /// where it is each frame, so the walkers steer round it.
    bool driven = false;

    bool IsOnMesh() const;
    /// Places the agent at the nearest point of the mesh to `position`, dropping its path.
    bool Warp(glm::vec3 position);
    /// Returns false when the agent is off the mesh or no point of the mesh lies within 2 m of
    /// `target`. A destination it cannot reach takes it to the closest point it can reach, where
    /// HasPath turns false as on arrival.
    bool SetDestination(glm::vec3 target);
    bool HasPath() const { return hasPath_; }
    glm::vec3 Destination() const { return destination_; }
    glm::vec3 Velocity() const { return velocity_; }
    void ResetPath();

    void OnActivate() override;
    void OnDeactivate() override;

private:
    friend class NavSystem;
    int crowdIndex_ = -1;
    bool hasPath_ = false;
    bool arrived_ = false;  // the last path ended at destination_, where the agent stands
    // A destination set before the agent is on the mesh (its activation or the mesh's first
    // build still to come) is asked for as soon as it is placed.
    bool pendingDestination_ = false;
    glm::vec3 destination_{0.0f};
    glm::vec3 velocity_{0.0f};
    bool registered_ = false;       // active and known to the system (maybe not placed yet)
    bool placeTried_ = false;       // placing failed at lastPosition_ on the current mesh
    glm::vec3 lastPosition_{0.0f};  // where the system last put (or tried to put) the object
};

/// Marks what the walkable mesh is built from: a floor to walk on, or an obstacle carved out.
/// The box is the object's local box of `size` around `center`, scaled by the object.
class NavSurface : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    bool obstacle = false;  // false: walkable floor; true: carved out (walls, furniture)
    glm::vec3 size{1.0f};
    glm::vec3 center{0.0f};

    /// The box in world space, as the walkable mesh is built from it.
    NavBox WorldBox() const;

    void OnActivate() override;
    void OnDeactivate() override;
};

}  // namespace cs
