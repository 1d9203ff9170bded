/*
 * Keeps the overlapping pairs sorted by key and turns the changes between steps into events.
 * Update merges the old set with the new touches and queues an enter for each new pair, which
 * stays unannounced until Announce accepts its key; only announced pairs produce leaves and stays.
 * The merge and the binary searches both rely on the order, which DropDead preserves.
 */
#include "platform/physics/TriggerPairs.hpp"

#include <algorithm>

#include "platform/physics/ColliderRecord.hpp"

namespace cs {

std::uint64_t TriggerPairs::Key(const ColliderRecord& a, const ColliderRecord& b) {
    // Ordering the serials gives one key for both argument orders: 7 and 3 yield 3 << 32 | 7
    // either way. The halves stay apart only while serials fit 32 bits.
    const std::uint64_t lo = std::min(a.serial, b.serial);
    const std::uint64_t hi = std::max(a.serial, b.serial);
    return lo << 32 | hi;
}

TriggerEvent TriggerPairs::Event(const Pair& p, bool enter) {
    return {p.trigger->collider,
            p.trigger->objectId,
            p.other->collider,
            p.other->objectId,
            p.key,
            enter};
}

void TriggerPairs::Update(const std::vector<Touch>& touching, std::vector<TriggerEvent>& events) {
    next_.clear();
    enters_.clear();
    std::size_t i = 0;
    std::size_t j = 0;
    // With old keys 2, 5 and touching keys 5, 9, pair 2 ends, 5 carries over and 9 is new.
    while (i < pairs_.size() || j < touching.size()) {
        if (j == touching.size() || (i < pairs_.size() && pairs_[i].key < touching[j].key)) {
            if (pairs_[i].announced) events.push_back(Event(pairs_[i], false));
            ++i;
        } else if (i == pairs_.size() || touching[j].key < pairs_[i].key) {
            next_.push_back({touching[j].key, touching[j].trigger, touching[j].other, false});
            enters_.push_back(Event(next_.back(), true));
            ++j;
        } else {
            // Copying the old pair keeps its announced flag, so a continuing overlap is not
            // entered twice.
            next_.push_back(pairs_[i]);
            ++i;
            ++j;
        }
    }
    pairs_.swap(next_);
    events.insert(events.end(), enters_.begin(), enters_.end());
}

void TriggerPairs::DropDead(std::vector<TriggerEvent>& events) {
    // Both records are read here, so a dead one must stay allocated until this has run.
    std::erase_if(pairs_, [&](const Pair& p) {
        if (p.trigger->alive && p.other->alive) return false;
        if (p.announced) events.push_back(Event(p, false));
        return true;
    });
}

void TriggerPairs::Staying(std::vector<TriggerEvent>& events) const {
    for (const Pair& p : pairs_)
        if (p.announced && p.trigger->alive && p.other->alive) events.push_back(Event(p, false));
}

bool TriggerPairs::IsStaying(std::uint64_t key) const {
    const auto it = std::lower_bound(pairs_.begin(), pairs_.end(), key,
                                     [](const Pair& p, std::uint64_t k) { return p.key < k; });
    return it != pairs_.end() && it->key == key && it->announced && it->trigger->alive &&
           it->other->alive;
}

bool TriggerPairs::Announce(std::uint64_t key) {
    const auto it = std::lower_bound(pairs_.begin(), pairs_.end(), key,
                                     [](const Pair& p, std::uint64_t k) { return p.key < k; });
    // A pair that ended or lost a collider after its enter was queued stays unannounced, and so
    // yields no leave.
    if (it == pairs_.end() || it->key != key || !it->trigger->alive || !it->other->alive)
        return false;
    it->announced = true;
    return true;
}

}  // namespace cs
