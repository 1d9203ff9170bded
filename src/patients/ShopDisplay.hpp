#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "platform/routine/Routine.hpp"
#include "platform/scene/Component.hpp"
#include "platform/scene/Ref.hpp"
#include "platform/scene/Template.hpp"

namespace cs {

class PatientDisplay;
class PlayerDisplay;
class Collider;

/// A cash desk: walks its waiting line to the line slots and takes the front patient's payment
/// whenever the therapist or a hired cashier is there, leaving money pickups in its slots.
class ShopDisplay : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    std::vector<Ref<GameObject>> positions;
    std::vector<Ref<PatientDisplay>> WaitingPatientsList;
    Ref<Collider> collider;
    Ref<PlayerDisplay> player;
    Sprite happyEmoji;
    Sprite thanksTail;  // the thank-you balloon's tail, pointing up at the patient
    Ref<GameObject> cashierModel;
    std::vector<Ref<GameObject>> MoneyPositions;
    Template moneyTemplate;
    bool isHaveCashier = false;

    /// Endless payment passes, one every 0.2 s. Started by the desk itself and by the therapist.
    Routine TakeMoney();
    void NextPatientFromLine();

    void OnActivate() override;

private:
    Routine Payment(Ref<PatientDisplay> patient);
    /// Where the patients past the last slot wait: a bend at the line's end into rows beside
    /// it that snake back along it, each place on the walkable floor; `count` places.
    std::vector<glm::vec3> OverflowPlaces(std::size_t count) const;
    RoutineHandle ownRun_;  // the desk's own payment loop, one however often it is enabled
    std::vector<Collider*> overlapBuffer_;  // the desk's reach query, refilled each pass
    GameObject* FreeMoneySlot() const;
};

}  // namespace cs
