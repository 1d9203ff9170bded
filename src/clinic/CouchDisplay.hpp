#pragma once
#include "platform/scene/Component.hpp"
#include "platform/scene/Ref.hpp"

namespace cs {

class PatientDisplay;

/// A couch: seat markers and occupancy flags that patients and therapists read and write.
/// Its trigger volume is a direct child tagged "Couch".
class CouchDisplay : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    bool isHaveTherapsyt = false;
    Ref<GameObject> seatEnterPosition;
    Ref<GameObject> seatPointFirst;
    Ref<GameObject> seatPoint;
    Ref<GameObject> playerSeatPoint;
    int moneyCount = 0;
    Ref<GameObject> particlePosition;
    bool waitingBook = false;
    bool isEmpty = true;
    Ref<PatientDisplay> patient;

    /// The patient lying on this couch now: `patient` only while it still holds this couch and
    /// lies on it. Between two patients `patient` keeps naming the one that left.
    PatientDisplay* LyingPatient() const;

    void OnActivate() override;
};

}  // namespace cs
