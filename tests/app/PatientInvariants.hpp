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
/// has seen of each patient between calls, and forgets a patient once it is gone, so hours of
/// visits cost it no memory; wrap calls in ASSERT_NO_FATAL_FAILURE.
class PatientInvariants {
public:
    void Check(World& world, const LevelManager& lm) {
        ASSERT_LE(lm.patientList.size(), lm.CouchesList.size());
        std::set<const CouchDisplay*> claimed;
        std::map<std::uint64_t, Seen> present;
        for (GameObject* o : world.AllObjects()) {
            const PatientDisplay* p = o->IsTemplate() ? nullptr : o->Get<PatientDisplay>();
            if (!p || !o->ActiveInHierarchy()) continue;
            if (p->targetCouch && !p->isHealed) {
                ASSERT_TRUE(claimed.insert(p->targetCouch).second)
                    << o->Path() << " claims a couch another patient holds";
            }
            // Healing counts a visit, the payment follows it.
            const std::uint64_t id = Key(o->Id());
            const auto known = seen_.find(id);
            Seen s = known == seen_.end() ? Seen{o->Id()} : known->second;
            if (p->isHealed && !s.wasHealed) ++s.heals;
            if (p->isGaveMoney && !s.hadPaid) ++s.pays;
            s.wasHealed = p->isHealed;
            s.hadPaid = p->isGaveMoney;
            present[id] = s;
            ASSERT_LE(s.pays, s.heals) << o->Path() << " paid without a treatment";
            ASSERT_GE(s.pays, s.heals - 1) << o->Path() << " left a visit unpaid";
        }
        // A patient hidden for now is kept; one that is gone keeps only its count of visits.
        for (const auto& [id, s] : seen_) {
            if (present.contains(id)) continue;
            const GameObject* o = world.Get(s.object);
            if (o && !o->IsDestroyed())
                present[id] = s;
            else
                past_ += static_cast<std::size_t>(s.heals);
        }
        seen_ = std::move(present);
    }

    /// Treatments seen so far, over every patient.
    std::size_t Visits() const {
        std::size_t n = past_;
        for (const auto& [id, s] : seen_) n += static_cast<std::size_t>(s.heals);
        return n;
    }

private:
    struct Seen {
        ObjectId object;
        int heals = 0, pays = 0;
        bool wasHealed = false, hadPaid = false;
    };
    std::map<std::uint64_t, Seen> seen_;  // the patients present at the last check
    std::size_t past_ = 0;                // visits of patients no longer present
};

}  // namespace cs::test
