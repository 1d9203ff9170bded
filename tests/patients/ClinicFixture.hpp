/*
 * Builds a small clinic scene in code for the patient and desk tests to drive. The constructor
 * makes the level manager, two gates, an entrance point and a patient template. A test then adds
 * rooms, couches, shelves and sicknesses, starts the scene builder and clones patients with Spawn.
 * Couch and Shelf hang their objects under the room passed to them. The members are public, so
 * tests read and change the same scene the components run in.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "buildout/BookShelfDisplay.hpp"
#include "clinic/CouchDisplay.hpp"
#include "clinic/GameManager.hpp"
#include "clinic/LevelManager.hpp"
#include "clinic/RoomManager.hpp"
#include "data/SicknessObject.hpp"
#include "patients/ModelDisplay.hpp"
#include "patients/PatientDisplay.hpp"
#include "patients/ShopDisplay.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/ui/UiElements.hpp"
#include "support/SceneBuilder.hpp"

namespace cs::test {

/// A small clinic: a LevelManager, rooms with couches and shelves, a patient template without
/// agent or mover (so positions stay where a test puts them), sicknesses made in code.
class ClinicFixture {
public:
    SceneBuilder s;
    LevelManager* lm = nullptr;
    GameObject* gate0 = nullptr;
    GameObject* gate1 = nullptr;
    GameObject* waiting = nullptr;
    GameObject* patientTemplate = nullptr;
    // Owns the sicknesses. Each sits in its own allocation, so the plain pointers that Sickness
    // returns stay good when the vector grows, and last as long as the fixture.
    std::vector<std::unique_ptr<SicknessObject>> sicknesses;

    ClinicFixture() {
        GameObject& manager = s.Object("LevelManager");
        gate0 = &s.Object("Gate0").At({0, 0, -8}).Get();
        gate1 = &s.Object("Gate1").At({16, 0, -8}).Get();
        waiting = &s.Object("Waiting").At({-4, 0, -6}).Get();
        patientTemplate = &s.TemplateObject("Patient").Tag("Patient").Get();
        GameObject& balloon = s.Object("Balloon", patientTemplate);
        GameObject& text = s.Object("Text", &balloon);
        s.Object("Triangle", &balloon);
        GameObject& model = s.Object("Model", patientTemplate).Inactive();
        s.Add<ModelDisplay>(model, [](ModelDisplay& m) { m.avatar = "bodyA"; });
        TextLabel& label = s.Add<TextLabel>(text);
        Image& emoji = s.Add<Image>(text);
        s.Add<PatientDisplay>(*patientTemplate, [&](PatientDisplay& p) {
            p.TextBallonObject = &balloon;
            // Child(1) is the triangle because Text was put under the balloon first. Swapping
            // those two Object calls would bind the text object here.
            p.trianglePart = balloon.Child(1);
            p.sicknessName = &label;
            p.sicknessEmoji = &emoji;
            p.useRandomsickness = false;
            // The test for repeated assistant requests waits 1.1 s, just over this interval;
            // change the two together.
            p.callAgainDuration = 1.0f;
            p.models = {&model};
        });
        // Clones start with the balloon hidden, so a test that finds it active knows the patient
        // showed it.
        balloon.SetActive(false);
        lm = &s.Add<LevelManager>(manager, [&](LevelManager& l) {
            l.exitGate = gate0;
            l.exitGate2 = gate1;
            l.entrancePoint = waiting;
            l.patientTemplate.root = patientTemplate;
            l.SpawnPatientDelay = 1.0f;
            l.canAutoSpawn = true;
            l.typeWriterEffectDuration = 0.5f;
        });
    }

    // All texts derive from the name, and tests compare them literally: Sickness("Anxiety", 3)
    // gives the lines "Anxiety complaint 0" to "Anxiety complaint 2" and the label "Anxiety name".
    // With lines at 0 both dialog lists stay empty, but one thanks line remains.
    const SicknessObject* Sickness(const std::string& name, int lines = 3) {
        auto sickness = std::make_unique<SicknessObject>();
        sickness->SetName(name);
        sickness->sicknessName = name + " name";
        for (int i = 0; i < lines; ++i) {
            sickness->sicknessDialogs.push_back(name + " complaint " + std::to_string(i));
            sickness->treatmentDialogs.push_back(name + " answer " + std::to_string(i));
        }
        sickness->thankDialogs = {name + " thanks"};
        GameObject& book = s.TemplateObject(name).Get();  // books are named as their sickness
        for (const char* part : {"Back", "Front", "Page"}) s.Object(part, &book);
        sickness->bookTemplate.root = &book;
        sicknesses.push_back(std::move(sickness));
        // The local pointer is empty after the move, so the address is read back from the vector.
        return sicknesses.back().get();
    }

    GameObject& Room(int index) {
        GameObject& room = s.Object("Room" + std::to_string(index));
        s.Add<RoomManager>(room, [&](RoomManager& r) { r.roomIndex = index; });
        return room;
    }

    /// A couch with its markers (enter 1.2 m in front, a chair, a lying point).
    CouchDisplay& Couch(GameObject& room, glm::vec3 position, int moneyCount = 3) {
        GameObject& c = s.Object("Couch", &room).At(position);
        GameObject& enter = s.Object("Enter", &c).At({0, 0, -1.2f});
        GameObject& lie = s.Object("Lie", &c).At({0, 0.45f, 0}).Euler({0, 90, 0});
        GameObject& chair = s.Object("Chair", &c).At({-1.4f, 0, -0.3f}).Euler({0, 90, 0});
        GameObject& fx = s.Object("Fx", &c).At({0, 1.2f, 0});
        // Has a tag but no collider. A test that needs real entry adds a trigger box to it; the
        // others start Sit by hand.
        s.Object("Volume", &c).Tag("Couch");
        return s.Add<CouchDisplay>(c, [&](CouchDisplay& d) {
            d.seatEnterPosition = &enter;
            d.seatPointFirst = &lie;
            d.seatPoint = &lie;
            d.playerSeatPoint = &chair;
            d.particlePosition = &fx;
            d.moneyCount = moneyCount;
        });
    }

    BookShelfDisplay& Shelf(GameObject& room, const SicknessObject* sickness, glm::vec3 position) {
        GameObject& shelf = s.Object("Shelf", &room).At(position);
        return s.Add<BookShelfDisplay>(shelf, [&](BookShelfDisplay& b) { b.sickType = sickness; });
    }

    // Entries that read as null are skipped, so the result can be shorter than patientList.
    std::vector<PatientDisplay*> Patients() {
        std::vector<PatientDisplay*> out;
        for (GameObject* o : lm->patientList)
            if (o) out.push_back(o->Get<PatientDisplay>());
        return out;
    }

    // Clones the template directly instead of going through the manager's SpawnPatient routine.
    // The quaternion is written w first, so this is no rotation.
    PatientDisplay& Spawn(glm::vec3 at) {
        GameObject& o = s.world().Instantiate(*patientTemplate, at, glm::quat(1, 0, 0, 0));
        return *o.Get<PatientDisplay>();
    }
};

}  // namespace cs::test
