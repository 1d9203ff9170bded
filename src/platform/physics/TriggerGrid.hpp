#pragma once
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/routine/FramePool.hpp"

namespace cs {

class ColliderRecord;

/// Resting triggers no wider than a cell, binned by the cell of their bounds' centre. Bullet's
/// tree inserts without rebalancing, so a pile of pickups stacked in towers makes it a chain and
/// each insertion walks it; here adding, moving and removing one costs the same at any count,
/// and a query looks only at the cells its box touches.
class TriggerGrid {
public:
    /// Side of a cell, m: a query box reaches half a cell further, since that is as far as a
    /// record may stick out of its own cell.
    static constexpr float kCell = 1.0f;

    /// Whether bounds `lo`..`hi` fit a cell (and are finite); larger triggers stay in Bullet.
    static bool Fits(glm::vec3 lo, glm::vec3 hi);

    /// `r` must not be in the grid yet; `lo`..`hi` must fit.
    void Add(ColliderRecord& r, glm::vec3 lo, glm::vec3 hi);
    void Remove(ColliderRecord& r);
    std::size_t Size() const { return size_; }

    /// Appends to `out` each record whose bounds touch `lo`..`hi` (edges included).
    void Query(glm::vec3 lo, glm::vec3 hi, std::vector<ColliderRecord*>& out) const;

private:
    static std::uint64_t KeyOf(glm::vec3 point);
    static std::uint64_t Pack(std::int64_t x, std::int64_t y, std::int64_t z);
    static std::int64_t CellIndex(float v);

    // Pooled, nodes and lists alike: coins land and are collected all the time, each making
    // and emptying a cell.
    using Cell = std::vector<ColliderRecord*, FrameAllocator<ColliderRecord*>>;
    std::unordered_map<std::uint64_t, Cell, std::hash<std::uint64_t>, std::equal_to<>,
                       FrameAllocator<std::pair<const std::uint64_t, Cell>>>
        cells_;
    std::size_t size_ = 0;
};

}  // namespace cs
