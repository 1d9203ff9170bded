/*
 * Enters a couch in the level's list when it activates and tells who is lying on it. Other classes
 * write the patient reference, so the answer is checked against the patient's own state. A content
 * rule bounds the coin count.
 */
#include "clinic/CouchDisplay.hpp"

#include <algorithm>

#include "clinic/LevelManager.hpp"
#include "data/ContentRules.hpp"
#include "patients/PatientDisplay.hpp"
#include "platform/scene/GameObject.hpp"

namespace cs {

const ComponentType& CouchDisplay::StaticType() {
    static const ComponentType type = DescribeComponent<CouchDisplay>(
        "CouchDisplay",
        {Field<&CouchDisplay::isHaveTherapsyt>("isHaveTherapsyt"),
         Field<&CouchDisplay::seatEnterPosition>("seatEnterPosition"),
         Field<&CouchDisplay::seatPointFirst>("seatPointFirst"),
         Field<&CouchDisplay::seatPoint>("seatPoint"),
         Field<&CouchDisplay::playerSeatPoint>("playerSeatPoint"),
         Field<&CouchDisplay::moneyCount>("moneyCount"),
         Field<&CouchDisplay::particlePosition>("particlePosition"),
         Field<&CouchDisplay::waitingBook>("waitingBook"), Field<&CouchDisplay::isEmpty>("isEmpty"),
         Field<&CouchDisplay::patient>("patient")});
    return type;
}

PatientDisplay* CouchDisplay::LyingPatient() const {
    // A patient named here may have moved on to another couch, or hold this one without lying down
    // yet; both cases give null.
    if (!patient || patient->targetCouch != this || !patient->isLaying) return nullptr;
    return patient;
}

void CouchDisplay::OnActivate() {
    LevelManager* lm = LevelManager::instance;
    if (!lm) return;
    auto& couches = lm->CouchesList;
    // Couches are never removed; a re-activated couch must not count twice against the cap.
    if (std::find(couches.begin(), couches.end(), &Object()) == couches.end())
        couches.push_back(&Object());
    // Runs on every activation, even when the couch was already listed.
    lm->NewEmptyCouch();
}

namespace {
// Each coin is a pickup in the world: a few per patient, never none.
void CheckCouch(const CouchDisplay& c, const RuleCheck& check) {
    // Both ends pass, 0 and 101 fail. The field defaults to 0, so content has to set it.
    check.Require(c.moneyCount >= 1 && c.moneyCount <= 100, "moneyCount",
                  "a number of coins from 1 to 100");
}
const RuleRegistration couchRules{&CheckCouch};
}  // namespace

}  // namespace cs
