#pragma once
// What must hold of the clinic's patients at any moment of play, checked by the long app tests.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>

#include "clinic/CouchDisplay.hpp"
#include "clinic/LevelManager.hpp"
#include "patients/PatientDisplay.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"

namespace cs::test {

/// Object ids as map keys.
inline std::uint64_t Key(ObjectId id) {
    return (std::uint64_t{id.index} << 32) | id.generation;
}

/// No more patients than couches, no couch held by two, each visit paid once. Keeps what it
/// has seen of each patient between calls; wrap calls in ASSERT_NO_FATAL_FAILURE.
class PatientInvariants {
public:
    void Check(World& world, const LevelManager& lm) {
        ASSERT_LE(lm.patientList.size(), lm.CouchesList.size());
        std::set<const CouchDisplay*> claimed;
        for (GameObject* o : world.AllObjects()) {
            const PatientDisplay* p = o->IsTemplate() ? nullptr : o->Get<PatientDisplay>();
            if (!p || !o->ActiveInHierarchy()) continue;
            if (p->targetCouch && !p->isHealed) {
                ASSERT_TRUE(claimed.insert(p->targetCouch).second)
                    << o->Path() << " claims a couch another patient holds";
            }
            // Healing counts a visit, the payment follows it.
            const std::uint64_t id = Key(o->Id());
            if (p->isHealed && !wasHealed_[id]) ++heals_[id];
            if (p->isGaveMoney && !hadPaid_[id]) ++pays_[id];
            wasHealed_[id] = p->isHealed;
            hadPaid_[id] = p->isGaveMoney;
            ASSERT_LE(pays_[id], heals_[id]) << o->Path() << " paid without a treatment";
            ASSERT_GE(pays_[id], heals_[id] - 1) << o->Path() << " left a visit unpaid";
        }
    }

    /// Treatments seen so far, over every patient.
    std::size_t Visits() const {
        std::size_t n = 0;
        for (const auto& [id, count] : heals_) n += static_cast<std::size_t>(count);
        return n;
    }

private:
    std::map<std::uint64_t, int> heals_, pays_;
    std::map<std::uint64_t, bool> wasHealed_, hadPaid_;
};

}  // namespace cs::test
