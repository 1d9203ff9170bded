/*
 * Bins small trigger bounds in a hash map, keyed by the cell of their centre. Add writes the
 * bounds, cell key and slot into the record itself, so Remove reaches the entry without a search.
 * Query tests those stored bounds, so a record whose bounds change must be removed and added again
 * to be found in its new place.
 */
#include "platform/physics/TriggerGrid.hpp"

#include <cmath>

#include "platform/physics/ColliderRecord.hpp"

namespace cs {

namespace {
// Cells are packed 21 bits an axis; bounds beyond this many metres stay in Bullet.
constexpr float kReach = 1.0e6f;
// Shifts cell indices from -2^20..2^20-1 to 0..2^21-1, so negative cells pack without sign bits
// spilling into the next field. With 1 m cells, kReach stays inside 2^20 = 1048576.
constexpr std::int64_t kBias = std::int64_t{1} << 20;

bool Finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}  // namespace

bool TriggerGrid::Fits(glm::vec3 lo, glm::vec3 hi) {
    if (!Finite(lo) || !Finite(hi)) return false;
    for (int i = 0; i < 3; ++i)
        if (hi[i] - lo[i] > kCell || std::abs(lo[i]) > kReach || std::abs(hi[i]) > kReach)
            return false;
    return true;
}

std::int64_t TriggerGrid::CellIndex(float v) {
    // Floor, not a bare cast: -0.5 belongs in cell -1, while truncation would put it in cell 0
    // together with 0.5.
    return static_cast<std::int64_t>(std::floor(v / kCell));
}

std::uint64_t TriggerGrid::Pack(std::int64_t x, std::int64_t y, std::int64_t z) {
    const auto field = [](std::int64_t i) { return static_cast<std::uint64_t>(i + kBias); };
    return field(x) << 42 | field(y) << 21 | field(z);
}

std::uint64_t TriggerGrid::KeyOf(glm::vec3 p) {
    return Pack(CellIndex(p.x), CellIndex(p.y), CellIndex(p.z));
}

void TriggerGrid::Add(ColliderRecord& r, glm::vec3 lo, glm::vec3 hi) {
    r.gridLo = lo;
    r.gridHi = hi;
    r.gridCell = KeyOf((lo + hi) * 0.5f);
    Cell& cell = cells_[r.gridCell];
    r.gridSlot = cell.size();
    cell.push_back(&r);
    r.inGrid = true;
    ++size_;
}

void TriggerGrid::Remove(ColliderRecord& r) {
    if (!r.inGrid) return;
    const auto it = cells_.find(r.gridCell);
    Cell& cell = it->second;
    // The last record moves into the freed slot and learns its new index, so nothing else shifts.
    // If `r` is the last one, these two lines just rewrite its own entry.
    cell[r.gridSlot] = cell.back();
    cell[r.gridSlot]->gridSlot = r.gridSlot;
    cell.pop_back();
    // Empty cells go, so a pile collected or a pickup that moved on leaves nothing behind.
    if (cell.empty()) cells_.erase(it);
    r.inGrid = false;
    --size_;
}

void TriggerGrid::Query(glm::vec3 lo, glm::vec3 hi, std::vector<ColliderRecord*>& out) const {
    if (cells_.empty() || !Finite(lo) || !Finite(hi)) return;
    // A record's centre lies in its cell and it is at most a cell wide.
    const glm::vec3 reach(kCell * 0.5f);
    // The clamp keeps indices within what Pack can hold. It loses no record, since bounds that fit
    // have their centre within kReach.
    const glm::vec3 from = glm::max(lo - reach, glm::vec3(-kReach));
    const glm::vec3 to = glm::min(hi + reach, glm::vec3(kReach));
    const std::int64_t x0 = CellIndex(from.x), x1 = CellIndex(to.x);
    const std::int64_t y0 = CellIndex(from.y), y1 = CellIndex(to.y);
    const std::int64_t z0 = CellIndex(from.z), z1 = CellIndex(to.z);
    // A box wider than the filled cells are many walks the cells instead.
    const double span = static_cast<double>(x1 - x0 + 1) * static_cast<double>(y1 - y0 + 1) *
                        static_cast<double>(z1 - z0 + 1);
    const auto touches = [&](const ColliderRecord* r) {
        return r->gridLo.x <= hi.x && r->gridHi.x >= lo.x && r->gridLo.y <= hi.y &&
               r->gridHi.y >= lo.y && r->gridLo.z <= hi.z && r->gridHi.z >= lo.z;
    };
    // A query of 0.2..0.8 on each axis widens to -0.3..1.3, cells -1..1, so 27 lookups; with ten
    // filled cells, walking those is cheaper. Either way a record sits in one cell only and is
    // appended once.
    if (span > static_cast<double>(cells_.size())) {
        for (const auto& [key, cell] : cells_)
            for (ColliderRecord* r : cell)
                if (touches(r)) out.push_back(r);
        return;
    }
    for (std::int64_t x = x0; x <= x1; ++x)
        for (std::int64_t y = y0; y <= y1; ++y)
            for (std::int64_t z = z0; z <= z1; ++z) {
                const auto it = cells_.find(Pack(x, y, z));
                if (it == cells_.end()) continue;
                for (ColliderRecord* r : it->second)
                    if (touches(r)) out.push_back(r);
            }
}

}  // namespace cs
