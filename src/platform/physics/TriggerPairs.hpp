#pragma once
#include <cstdint>
#include <vector>

#include "platform/scene/Id.hpp"

namespace cs {

class Collider;
class ColliderRecord;

/// One enter or leave to report to both objects. It carries the colliders and their objects'
/// ids, so it stays deliverable after the records are gone.
struct TriggerEvent {
    Collider* trigger = nullptr;
    ObjectId triggerObject;
    Collider* other = nullptr;
    ObjectId otherObject;
    std::uint64_t key = 0;
    bool enter = false;
};

/// A trigger and a self-moving collider found overlapping in this step.
struct Touch {
    std::uint64_t key = 0;
    ColliderRecord* trigger = nullptr;
    ColliderRecord* other = nullptr;
};

/// The set of overlapping trigger pairs between steps. A pair reports leave only if its enter
/// was delivered, so an enter skipped because a collider vanished first never gets a leave.
class TriggerPairs {
public:
    static std::uint64_t Key(const ColliderRecord& a, const ColliderRecord& b);

    /// `touching` sorted by key without duplicates. Ended pairs add their leaves, then new
    /// pairs add their enters.
    void Update(const std::vector<Touch>& touching, std::vector<TriggerEvent>& events);
    /// Ends every pair with a collider that left the world (disabled, deactivated, destroyed).
    void DropDead(std::vector<TriggerEvent>& events);
    /// Marks the pair entered if it is still current with both colliders in the world.
    bool Announce(std::uint64_t key);
    /// Appends a stay event for every entered pair with both colliders in the world.
    void Staying(std::vector<TriggerEvent>& events) const;
    /// The pair is current, entered, and both its colliders are in the world.
    bool IsStaying(std::uint64_t key) const;
    std::size_t Size() const { return pairs_.size(); }

private:
    struct Pair {
        std::uint64_t key = 0;
        ColliderRecord* trigger = nullptr;
        ColliderRecord* other = nullptr;
        bool announced = false;
    };
    static TriggerEvent Event(const Pair& p, bool enter);

    std::vector<Pair> pairs_;
    std::vector<Pair> next_;
    std::vector<TriggerEvent> enters_;
};

}  // namespace cs
