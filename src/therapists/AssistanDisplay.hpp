#pragma once
#include <vector>

#include "platform/scene/Ref.hpp"
#include "therapists/Therapist.hpp"

namespace cs {

class NavAgent;

/// An assistant therapist: hired at the upgrade station, it answers patients' calls, fetches
/// books at the nearest shelf of the sickness and treats the patient on its own.
class AssistanDisplay : public Therapist {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    // Own fields; the shared ones are Therapist's. The field table keeps the authored order.
    Ref<CouchDisplay> lastCouchDisplay;
    const SicknessObject* lastSicknesObject = nullptr;
    Ref<NavAgent> agent;
    bool isBusy = false;
    using Therapist::currentState;
    using Therapist::state;

    AssistanDisplay() { canSit = true; }

    void GoTo(CouchDisplay& couch, const SicknessObject* sickness);
    void Walk(GameObject& target);
    void CheckMovement();
    void SmoothAnimaitonChange();
    /// The shared AddBook, then off to the couch once the stack is full enough.
    bool AddBook(const SicknessObject* sickness) override;
    void PickupEnded(const SicknessObject* sickness) override;

    void OnActivate() override;
    void OnTriggerEnter(Collider& other) override;
    /// Standing in its couch's volume, a dispatched assistant treats as soon as it can.
    void OnTriggerStay(Collider& other) override;

protected:
    std::optional<float> Steer() override;
    void OnTreatment(TreatmentStage stage, PatientDisplay* patient) override;

private:
    void ArriveAtCouch(Collider& other, bool staying);
    /// The errand's patient no longer lies on its couch with its sickness.
    bool ErrandGone() const;
    /// Drops the errand and stands free; a patient still waiting there asks again later.
    void GiveUp();
};

}  // namespace cs
