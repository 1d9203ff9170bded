#include "therapists/PlayerDisplay.hpp"

#include <string>

#include <glm/geometric.hpp>

#include "buildout/UpgradePointDisplay.hpp"
#include "clinic/CouchDisplay.hpp"
#include "clinic/GameManager.hpp"
#include "clinic/LevelManager.hpp"
#include "clinic/SaveKeys.hpp"
#include "data/ContentRules.hpp"
#include "data/SicknessObject.hpp"
#include "patients/MoneyDisplay.hpp"
#include "patients/PatientDisplay.hpp"
#include "patients/ShopDisplay.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/input/Input.hpp"
#include "platform/nav/NavSystem.hpp"
#include "platform/physics/CharacterMover.hpp"
#include "platform/prefs/PrefsStore.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/Audio.hpp"
#include "platform/services/Random.hpp"
#include "platform/tween/TweenSystem.hpp"
#include "platform/ui/UiElements.hpp"
#include "platform/ui/UiInput.hpp"

namespace cs {

namespace {
// Below this the press-point offset counts as zero and gives no direction.
constexpr float kNormaliseEpsilon = 1e-5f;
constexpr float kOnPressPoint = 0.05f;
// How far past the walkable mesh's edge the therapist may stand: the mesh is eroded by the
// agents' radius, which a wall's collider keeps the therapist from anyway.
constexpr float kOnFloorTolerance = 0.3f;
constexpr float kFloorSearch = 2.0f;

// The line the player types: by the patient's index, or at random. An index the list does not
// hold falls back to a random line, and an empty list to an empty line.
// A line of the sickness's own list (content, which outlives every routine), or an empty one.
const std::string& TreatmentLine(const SicknessObject* sickness, int index, bool random,
                                 Random& rng) {
    static const std::string kNone;
    if (!sickness || sickness->treatmentDialogs.empty()) return kNone;
    const auto& lines = sickness->treatmentDialogs;
    const int count = static_cast<int>(lines.size());
    if (random || index < 0 || index >= count) index = rng.RangeInclusive(0, count - 1);
    return lines[static_cast<std::size_t>(index)];
}
}  // namespace

void PlayerDisplay::OnActivate() {
    ReserveBookStack();
    const LevelManager* level = LevelManager::instance;
    const UpgradePointDisplay* station = level ? level->UpgradePointDisplay : nullptr;
    if (!station) return;  // no station in this scene: the authored values stand
    const PrefsStore& prefs = GetWorld().Service<PrefsStore>();
    pickupLimit = station->PickupCountAt(
        UpgradePointDisplay::StoredLevel(prefs, keys::UpgradePickupCount), pickupLimit);
    walkSpeed =
        station->SpeedAt(UpgradePointDisplay::StoredLevel(prefs, keys::UpgradeSpeed), walkSpeed);
}

std::optional<float> PlayerDisplay::Steer() {
    if (isStopping) return std::nullopt;
    if (bookPickupImage)
        if (const GameObject* camera = GetWorld().MainCamera())
            bookPickupImage->Object().SetRotation(camera->Rotation());

    const Input& input = GetWorld().Service<Input>();
    if (input.PointerDown()) FingerDown();
    if (input.PointerHeld()) FingerDrag();
    if (input.PointerUp()) FingerUp();
    return RootMotionAmount;
}

void PlayerDisplay::FingerDown() {
    // A press that starts on a button belongs to the UI; it never also steers.
    if (const UiInput* ui = GetWorld().TryService<UiInput>(); ui && ui->PressStartedOnUi()) {
        pressed_ = false;
        return;
    }
    pressed_ = true;
    firstMousePosition = GetWorld().Service<Input>().PointerDownPosition();
}

void PlayerDisplay::FingerUp() {
    pressed_ = false;
    state = 0.0f;
}

void PlayerDisplay::ResetSteering() {
    pressed_ = false;
    state = 0.0f;
    deltaMousePosition = glm::vec2(0.0f);
}

void PlayerDisplay::FingerDrag() {
    if (!pressed_) return;
    World& world = GetWorld();
    const glm::vec2 p = world.Service<Input>().PointerPosition();
    const float dt = world.GetTime().deltaTime;
    lastMousePosition = p;
    deltaMousePosition = sensivity * (p - firstMousePosition);
    const float length = glm::length(deltaMousePosition);
    deltaMousePosition = length > kNormaliseEpsilon ? deltaMousePosition / length : glm::vec2(0.0f);

    // Only the camera's heading counts; its pitch and roll would tilt the walk off the ground.
    const GameObject* camera = world.MainCamera();
    const float yaw = camera ? camera->Euler().y : 0.0f;
    const glm::quat heading = QuatFromEuler({0.0f, yaw, 0.0f});
    const glm::vec3 look = heading * glm::vec3(deltaMousePosition.x * sensivity * dt, 0.0f,
                                               deltaMousePosition.y * sensivity * dt);

    // On the press point: stand still, but keep whatever walk target the touch had.
    if (glm::length(deltaMousePosition) < kOnPressPoint) return;
    state = RootMotionAmount;
    GameObject& self = Object();
    self.LookAt(self.Position() + look, glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::vec3 velocity = self.Forward() * walkSpeed;
    if (!KeepsToTheFloor(self.Position(), self.Position() + velocity * dt)) return;
    if (_characterController) _characterController->SimpleMove(velocity);
}

bool PlayerDisplay::KeepsToTheFloor(glm::vec3 from, glm::vec3 to) const {
    // The gates are gaps in the walls for the patients; the floor's edge is the therapist's.
    const NavSystem* nav = GetWorld().TryService<NavSystem>();
    if (!nav || !nav->HasFloor()) return true;  // nothing to keep to
    const float next = nav->FloorDistance(to, kFloorSearch);
    // A step that comes nearer never traps a therapist that a tween left off the floor.
    return next <= kOnFloorTolerance || next < nav->FloorDistance(from, kFloorSearch);
}

void PlayerDisplay::SmoothAnimaitonChange() {
    BlendWalk(RootMotionAmount);
}

void PlayerDisplay::Stop() {
    isStopping = true;
    state = 0.0f;
    currentState = 0.0f;
    if (anmtr) anmtr->SetFloat("State", 0.0f);
}

void PlayerDisplay::Move() {
    isStopping = false;
}

void PlayerDisplay::ResetInput() {
    isStopping = false;
    const glm::vec2 p = GetWorld().Service<Input>().PointerPosition();
    firstMousePosition = p;
    lastMousePosition = p;
    deltaMousePosition = glm::vec2(0.0f);
}

void PlayerDisplay::OnTriggerStay(Collider& other) {
    if (other.Tag() != "Couch") return;
    GameObject* parent = other.ParentObject();
    CouchDisplay* couch = parent ? parent->Get<CouchDisplay>() : nullptr;
    // Checked every step: start only when the treatment would pass its own checks.
    if (couch && CanTreat(*couch)) StartRoutine(SitAndTalkWithPatient(*couch));
}

void PlayerDisplay::OnTriggerEnter(Collider& other) {
    if (other.Tag() == "Couch") {
        GameObject* parent = other.ParentObject();
        CouchDisplay* couch = parent ? parent->Get<CouchDisplay>() : nullptr;
        if (couch && couch->waitingBook && !couch->isHaveTherapsyt)
            StartRoutine(SitAndTalkWithPatient(*couch));
        return;
    }
    if (other.Tag() == "Money") {
        GameObject& pickup = other.Object();
        // An enter reported twice before the deferred destroy must not pay twice.
        if (pickup.IsDestroyed() || !LevelManager::instance) return;
        if (MoneyDisplay* money = pickup.Get<MoneyDisplay>()) money->Collected();
        LevelManager::instance->CollectMoney(LevelManager::instance->dollarAmount,
                                             pickup.Position());
        GetWorld().Destroy(pickup);
        return;
    }
    if (other.Tag() == "Shop") {
        // One extra payment run at a time: each entry would otherwise add an endless loop.
        ShopDisplay* shop = LevelManager::instance ? LevelManager::instance->shop : nullptr;
        if (shop && !IsRunning(shopRun_)) shopRun_ = StartRoutine(shop->TakeMoney());
        return;
    }
}

void PlayerDisplay::OnTreatment(TreatmentStage stage, PatientDisplay* patient) {
    World& world = GetWorld();
    switch (stage) {
        case TreatmentStage::TakingSeat:
            isStopping = true;
            break;
        case TreatmentStage::Talking: {
            if (!BallonEntity) break;
            if (patient && patient->TextBallonObject) patient->TextBallonObject->SetActive(false);
            BallonEntity->SetActive(true);
            if (GameObject* cam = world.MainCamera()) BallonEntity->SetRotation(cam->Rotation());
            LevelManager* lm = LevelManager::instance;
            if (lm && dialogText && patient)
                StartRoutine(lm->TypeContentLine(
                    *dialogText, TreatmentLine(patient->SicknessObject, patient->dialogIndex,
                                               RandomDialog, world.Service<Random>())));
            break;
        }
        case TreatmentStage::StandingUp:
            if (BallonEntity) BallonEntity->SetActive(false);
            world.Service<Audio>().Play(Sound::TreatmentEnd);
            break;
        case TreatmentStage::Standing:
            isStopping = false;
            ResetSteering();
            break;
        case TreatmentStage::CooledDown:
            break;
    }
}

void PlayerDisplay::TalkAndTakeMoney() {
    isStopping = true;
    state = 0.0f;
    currentState = 0.0f;
    if (anmtr) anmtr->SetFloat("State", 0.0f);
    LevelManager* lm = LevelManager::instance;
    if (lm && lm->shop) GetWorld().Tweens().LookAt(Object(), lm->shop->Object().Position(), 1.0f);
}

const ComponentType& PlayerDisplay::StaticType() {
    static const ComponentType type = DescribeComponent<PlayerDisplay>(
        "PlayerDisplay",
        {Field<&PlayerDisplay::walkSpeed>("walkSpeed"),
         Field<&PlayerDisplay::pickedUpBooks>("pickedUpBooks"),
         Field<&PlayerDisplay::bookPositions>("bookPositions"),
         Field<&PlayerDisplay::pickupLimit>("pickupLimit"),
         Field<&PlayerDisplay::RootMotionAmount>("RootMotionAmount"),
         Field<&PlayerDisplay::sensivity>("sensivity"),
         Field<&PlayerDisplay::anmtr>("anmtr"),
         Field<&PlayerDisplay::firstMousePosition>("firstMousePosition"),
         Field<&PlayerDisplay::lastMousePosition>("lastMousePosition"),
         Field<&PlayerDisplay::deltaMousePosition>("deltaMousePosition"),
         Field<&PlayerDisplay::_characterController>("_characterController"),
         Field<&PlayerDisplay::decrease>("decrease"),
         Field<&PlayerDisplay::increase>("increase"),
         Field<&PlayerDisplay::state>("state"),
         Field<&PlayerDisplay::currentState>("currentState"),
         Field<&PlayerDisplay::isStopping>("isStopping"),
         Field<&PlayerDisplay::talkingDuration>("talkingDuration"),
         Field<&PlayerDisplay::delay>("delay"),
         Field<&PlayerDisplay::canSit>("canSit"),
         Field<&PlayerDisplay::bookOndHandPosition>("bookOndHandPosition"),
         Field<&PlayerDisplay::bookPickupImage>("bookPickupImage"),
         Field<&PlayerDisplay::BallonEntity>("BallonEntity"),
         Field<&PlayerDisplay::dialogText>("dialogText"),
         Field<&PlayerDisplay::RandomDialog>("RandomDialog"),
         Field<&PlayerDisplay::isHolding>("isHolding"),
         Field<&PlayerDisplay::leftHandTarget>("leftHandTarget"),
         Field<&PlayerDisplay::rightHandTarget>("rightHandTarget")},
        {Operation<&PlayerDisplay::SmoothAnimaitonChange>("SmoothAnimaitonChange"),
         Operation<&PlayerDisplay::Stop>("Stop"), Operation<&PlayerDisplay::Move>("Move"),
         Operation<&PlayerDisplay::ResetInput>("ResetInput"),
         Operation<&PlayerDisplay::TalkAndTakeMoney>("TalkAndTakeMoney")});
    return type;
}

namespace {
void CheckTherapist(const PlayerDisplay& t, const RuleCheck& check) {
    CheckTherapistContent(t, check);
}
const RuleRegistration therapistRules{&CheckTherapist};
}  // namespace

}  // namespace cs
