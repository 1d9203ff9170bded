#include "patients/ShopDisplay.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "clinic/LevelManager.hpp"
#include "clinic/SaveKeys.hpp"
#include "data/SicknessObject.hpp"
#include "patients/PatientDisplay.hpp"
#include "platform/nav/NavSystem.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/prefs/PrefsStore.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/Audio.hpp"
#include "platform/services/Random.hpp"
#include "platform/ui/UiElements.hpp"
#include "therapists/PlayerDisplay.hpp"

namespace cs {

namespace {
constexpr float kPassInterval = 0.2f;
constexpr float kDeskReach = 1.0f;       // sphere around the desk that finds who is there
constexpr float kPayingDistance = 2.0f;  // the front patient pays from this close
constexpr float kMoneyStackHeight = 0.12f;
constexpr float kLineSpacing = 1.2f;  // metres between places when the line has a single slot
constexpr int kMaxOverflowRows = 8;
// The thank-you's tail tip, from the patient's feet as the camera sees them (metres), and along
// the balloon's top edge.
constexpr float kThanksAside = 0.3f;
constexpr float kThanksBelow = 0.2f;
constexpr float kThanksTailAt = 0.85f;
// A place this close to the walkable mesh is on the floor; the mesh stops an agent's radius
// short of walls and furniture.
constexpr float kOnFloorTolerance = 0.3f;
constexpr float kFloorSearch = 2.0f;
}  // namespace

const ComponentType& ShopDisplay::StaticType() {
    using S = ShopDisplay;
    static const ComponentType type = DescribeComponent<S>(
        "ShopDisplay",
        {Field<&S::positions>("positions"), Field<&S::WaitingPatientsList>("WaitingPatientsList"),
         Field<&S::collider>("collider"), Field<&S::player>("player"),
         Field<&S::happyEmoji>("happyEmoji"), Field<&S::thanksTail>("thanksTail"),
         Field<&S::cashierModel>("cashierModel"), Field<&S::MoneyPositions>("MoneyPositions"),
         Field<&S::moneyTemplate>("moneyTemplate"), Field<&S::isHaveCashier>("isHaveCashier")});
    return type;
}

void ShopDisplay::OnActivate() {
    // Disabling the component leaves its routines running; a second loop would take every
    // payment twice as often.
    if (!IsRunning(ownRun_)) ownRun_ = StartRoutine(TakeMoney());
    if (GetWorld().Service<PrefsStore>().GetInt(keys::HaveCashier) == 1) {
        if (cashierModel) cashierModel->SetActive(true);
        isHaveCashier = true;
    }
}

void ShopDisplay::NextPatientFromLine() {
    // Gone through an exit gate (deactivated) or destroyed: out of the line.
    std::erase_if(WaitingPatientsList, [](const Ref<PatientDisplay>& p) {
        return !p || !p->Object().ActiveInHierarchy();
    });
    if (positions.empty()) return;
    const std::size_t slots = positions.size();
    std::vector<glm::vec3> overflow;  // made once, for the first patient past the slots
    for (std::size_t i = 0; i < WaitingPatientsList.size(); ++i) {
        PatientDisplay* p = WaitingPatientsList[i];
        if (i < slots) {
            p->Walk(*positions[i]);
            continue;
        }
        if (overflow.empty()) overflow = OverflowPlaces(WaitingPatientsList.size() - slots);
        p->WalkTo(overflow[i - slots]);
    }
}

std::vector<glm::vec3> ShopDisplay::OverflowPlaces(std::size_t count) const {
    std::vector<glm::vec3> places;
    const std::size_t slots = positions.size();
    if (slots == 0 || count == 0) return places;
    const glm::vec3 last = positions[slots - 1]->Position();
    glm::vec3 step = slots >= 2 ? last - positions[slots - 2]->Position() : glm::vec3(0.0f);
    step.y = 0.0f;
    if (glm::length(step) < 0.1f) step = {0.0f, 0.0f, -kLineSpacing};
    const glm::vec3 across =
        glm::normalize(glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), step)) * glm::length(step);

    const NavSystem* nav = GetWorld().TryService<NavSystem>();
    const bool checkFloor = nav && nav->HasFloor();
    auto onFloor = [&](glm::vec3 p) {
        return !checkFloor || nav->FloorDistance(p, kFloorSearch) <= kOnFloorTolerance;
    };
    // Rows grow away from the exit gate first, so paid patients need not cross the line.
    float away = 1.0f;
    if (const LevelManager* lm = LevelManager::instance; lm && lm->exitGate) {
        const glm::vec3 gate = lm->exitGate->Position();
        if (glm::distance(last - across, gate) > glm::distance(last + across, gate)) away = -1.0f;
    }
    // Each row stands two spacings out, leaving a walkway beside the line that newcomers take
    // to the row's free end; a bend place in the walkway joins the row to the line's end.
    for (const float side : {away, -away}) {
        for (int row = 1; row <= kMaxOverflowRows && places.size() < count; ++row) {
            const bool fromLast = row % 2 == 1;  // odd rows start at the line's far end
            const glm::vec3 end = positions[fromLast ? slots - 1 : 0]->Position();
            const glm::vec3 bend = end + across * (side * static_cast<float>(2 * row - 1));
            if (!onFloor(bend)) break;  // past the floor on this side
            places.push_back(bend);
            for (std::size_t col = 0; col < slots && places.size() < count; ++col) {
                const std::size_t slot = fromLast ? slots - 1 - col : col;
                const glm::vec3 p =
                    positions[slot]->Position() + across * (side * static_cast<float>(2 * row));
                if (!onFloor(p)) break;  // a wall, a couch, the floor's edge
                places.push_back(p);
            }
        }
        if (places.size() >= count) break;
    }
    // A floor too small for the line: the rest wait at the farthest place found.
    while (places.size() < count) places.push_back(places.empty() ? last : places.back());
    return places;
}

Routine ShopDisplay::TakeMoney() {
    for (;;) {
        std::vector<Collider*>& around = overlapBuffer_;
        GetWorld().Service<PhysicsWorld>().OverlapSphere(Object().Position(), kDeskReach, around);
        NextPatientFromLine();
        bool therapistHere = false, patientHere = false;
        for (Collider* c : around) {
            therapistHere = therapistHere || c->Object().CompareTag("Player");
            patientHere = patientHere || c->Object().CompareTag("Patient");
        }
        if (patientHere && (therapistHere || isHaveCashier) && !WaitingPatientsList.empty()) {
            PatientDisplay* front = WaitingPatientsList.front();
            if (!front->isGaveMoney &&
                glm::distance(Object().Position(), front->Object().Position()) < kPayingDistance)
                co_await Until(StartRoutine(Payment(front)));
        }
        co_await WaitSeconds{kPassInterval};
    }
}

GameObject* ShopDisplay::FreeMoneySlot() const {
    for (GameObject* slot : MoneyPositions)
        if (slot->Children().empty()) return slot;
    // Every slot taken: stack on the lowest pile rather than lose the money.
    GameObject* lowest = nullptr;
    for (GameObject* slot : MoneyPositions)
        if (!lowest || slot->Children().size() < lowest->Children().size()) lowest = slot;
    return lowest;
}

Routine ShopDisplay::Payment(Ref<PatientDisplay> patient) {
    if (!patient) co_return;
    PatientDisplay& p = *patient;
    p.isGaveMoney = true;
    p.isWaitingInLine = false;

    // The thank-you hangs from its tail's tip, just under the patient's feet, the tail up at
    // the patient: over the head it would hide the counter, the therapist serving and the money
    // coming in. Growing to stay readable, it grows from that tip, away from them.
    float tipAbove = 0.0f;  // the tail's tip over the balloon's top edge, canvas units
    if (p.trianglePart) {
        if (auto* rt = p.trianglePart->Get<RectTransform>()) {
            rt->anchorMin = rt->anchorMax = {kThanksTailAt, 1.0f};
            rt->anchoredPosition = {0.0f, std::abs(rt->anchoredPosition.y)};
            tipAbove = rt->anchoredPosition.y + 0.5f * rt->sizeDelta.y;
        }
        if (auto* tail = p.trianglePart->Get<Image>(); tail && !thanksTail.ref.empty())
            tail->sprite = thanksTail;
    }
    const Ref<GameObject> balloon = p.TextBallonObject;
    if (balloon) {
        balloon->SetActive(true);
        if (auto* rt = balloon->Get<RectTransform>(); rt && rt->sizeDelta.y > 0.0f)
            rt->pivot = {kThanksTailAt, 1.0f + tipAbove / rt->sizeDelta.y};
        const GameObject* cam = GetWorld().MainCamera();
        const glm::vec3 right = cam ? cam->Right() : p.Object().Right();
        const glm::vec3 up = cam ? cam->Up() : glm::vec3(0.0f, 1.0f, 0.0f);
        balloon->SetPosition(p.Object().Position() - right * kThanksAside - up * kThanksBelow);
        if (cam) balloon->SetRotation(cam->Rotation());
    }
    if (p.sicknessEmoji) p.sicknessEmoji->sprite = happyEmoji;

    LevelManager* lm = LevelManager::instance;
    if (lm && p.sicknessName && p.SicknessObject && !p.SicknessObject->thankDialogs.empty()) {
        const auto& lines = p.SicknessObject->thankDialogs;
        const int i =
            GetWorld().Service<Random>().RangeInclusive(0, static_cast<int>(lines.size()) - 1);
        StartRoutine(lm->TypeContentLine(*p.sicknessName, lines[i]));
    } else if (p.sicknessName) {
        p.sicknessName->text.clear();
    }

    co_await WaitSeconds{3.0};
    if (!patient) co_return;  // destroyed during the thank-you line: it pays nothing

    if (balloon) balloon->SetActive(false);
    for (int i = 0; i < patient->moneyCount; ++i) {
        GameObject* slot = FreeMoneySlot();
        if (!slot || !moneyTemplate) break;
        const float height = kMoneyStackHeight * static_cast<float>(slot->Children().size());
        GameObject& pickup = GetWorld().Instantiate(*moneyTemplate.root, slot);
        pickup.SetLocalPosition({0.0f, height, 0.0f});
    }
    if (patient->moneyCount > 0) GetWorld().Service<Audio>().Play(Sound::PatientPay);
    if (lm && lm->exitGate) patient->Walk(*lm->exitGate);

    if (collider) collider->SetEnabled(false);
    std::erase(WaitingPatientsList, patient);
    NextPatientFromLine();
    if (collider) collider->SetEnabled(true);
}

}  // namespace cs
