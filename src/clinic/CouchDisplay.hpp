#pragma once
#include "platform/scene/Component.hpp"

namespace cs {

class PatientDisplay;

/// A couch: seat markers and occupancy flags that patients and therapists read and write.
/// Its trigger volume is a direct child tagged "Couch".
class CouchDisplay : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    bool isHaveTherapsyt = false;
    GameObject* seatEnterPosition = nullptr;
    GameObject* seatPointFirst = nullptr;
    GameObject* seatPoint = nullptr;
    GameObject* playerSeatPoint = nullptr;
    int moneyCount = 0;
    GameObject* particlePosition = nullptr;
    bool waitingBook = false;
    bool isEmpty = true;
    PatientDisplay* patient = nullptr;

    /// The patient lying on this couch now: `patient` only while it still holds this couch and
    /// lies on it. Between two patients `patient` keeps naming the one that left.
    PatientDisplay* LyingPatient() const;

    void OnActivate() override;
};

}  // namespace cs
