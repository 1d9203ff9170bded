#include "clinic/LevelManager.hpp"

#include "buildout/BookShelfDisplay.hpp"
#include "buildout/UpgradePointDisplay.hpp"
#include "clinic/GameManager.hpp"
#include "clinic/RewardFeedback.hpp"
#include "clinic/SaveKeys.hpp"
#include "data/ContentRules.hpp"
#include "data/SicknessObject.hpp"
#include "patients/ShopDisplay.hpp"
#include "platform/fx/Effects.hpp"
#include "platform/input/Input.hpp"
#include "platform/nav/NavSystem.hpp"
#include "platform/prefs/PrefsStore.hpp"
#include "platform/scene/SingleInstance.hpp"
#include "platform/services/Audio.hpp"
#include "platform/services/Log.hpp"
#include "platform/tween/TweenSystem.hpp"
#include "platform/ui/UiElements.hpp"
#include "therapists/AssistanDisplay.hpp"
#include "therapists/PlayerDisplay.hpp"

namespace cs {

LevelManager* LevelManager::instance = nullptr;

namespace {
constexpr glm::vec3 kDefaultPlayerPosition{0.0f, 0.0f, -5.0f};
// A restored position this far from the walkable mesh, or farther, is off the floor.
constexpr float kOnFloorTolerance = 0.5f;
constexpr float kFloorSearch = 2.0f;
// The fly-over always hands the rig back at this speed, not at the one it had before.
constexpr float kCameraRestSpeed = 6.0f;
}  // namespace

const ComponentType& LevelManager::StaticType() {
    using L = LevelManager;
    // The notification holds callables, which no content or dump can express; it stays out.
    static const ComponentType type = DescribeComponent<L>(
        "LevelManager", {Field<&L::SicknessObjects>("SicknessObjects"),
                         Field<&L::AssistantsList>("AssistantsList"),
                         Field<&L::BookShelfDisplays>("BookShelfDisplays"),
                         Field<&L::CouchesList>("CouchesList"),
                         Field<&L::patientList>("patientList"),
                         Field<&L::moneyText>("moneyText"),
                         Field<&L::player>("player"),
                         Field<&L::money>("money"),
                         Field<&L::level>("level"),
                         Field<&L::healParticle>("healParticle"),
                         Field<&L::dollarAmount>("dollarAmount"),
                         Field<&L::tutorialCompleted>("tutorialCompleted"),
                         Field<&L::entrancePoint>("entrancePoint"),
                         Field<&L::exitGate>("exitGate"),
                         Field<&L::UpgradePointDisplay>("UpgradePointDisplay"),
                         Field<&L::shop>("shop"),
                         Field<&L::typeWriterEffectDuration>("typeWriterEffectDuration"),
                         Field<&L::exitGate2>("exitGate2"),
                         Field<&L::Shop2>("Shop2"),
                         Field<&L::startingMoney>("startingMoney"),
                         Field<&L::tutorialObject>("tutorialObject"),
                         Field<&L::patientTemplate>("patientTemplate"),
                         Field<&L::SpawnPatientDelay>("SpawnPatientDelay"),
                         Field<&L::secondRoomUnlocked>("secondRoomUnlocked"),
                         Field<&L::cameraMoveSpeed>("cameraMoveSpeed"),
                         Field<&L::cameraStayDuration>("cameraStayDuration"),
                         Field<&L::canSpawnOnSecondRoom>("canSpawnOnSecondRoom"),
                         Field<&L::scaleIncrease>("scaleIncrease"),
                         Field<&L::shakeDuration>("shakeDuration"),
                         Field<&L::canAutoSpawn>("canAutoSpawn")});
    return type;
}

namespace {

// The clinic cannot run without a player, patients and a desk to pay at, and a spawn timer of
// zero would fill the clinic in one frame.
void CheckLevel(const LevelManager& l, const RuleCheck& check) {
    check.Require(l.player != nullptr, "player", "a reference to the player therapist");
    check.Require(static_cast<bool>(l.patientTemplate), "patientTemplate",
                  "the patient template (\"template:<name>\")");
    check.Require(l.shop != nullptr, "shop", "a reference to the cash desk");
    check.Require(l.SpawnPatientDelay > 0.0f, "SpawnPatientDelay", "a delay above 0 seconds");
    check.Require(l.dollarAmount >= 1 && l.dollarAmount <= 1000000, "dollarAmount",
                  "a coin value from 1 to 1000000");
    check.Require(l.money >= 0, "money", "a sum of at least 0");
    check.Require(l.typeWriterEffectDuration >= 0.0f, "typeWriterEffectDuration",
                  "a duration of at least 0 seconds");
    // Hire button i activates entry i.
    const std::size_t hires = l.UpgradePointDisplay ? l.UpgradePointDisplay->buttons.size() : 0;
    check.Require(
        l.AssistantsList.size() >= hires, "AssistantsList",
        "an assistant for each of the station's " + std::to_string(hires) + " hire buttons");
}
const RuleRegistration levelRules{&CheckLevel};

/// Length of the UTF-8 sequence starting with `lead`; 1 for a stray byte.
std::size_t Utf8SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

struct CodePoint {
    std::size_t bytes = 1;
    int utf16Units = 1;  // 2 for code points beyond the basic plane
};

// The code point starting at byte `i`; text is walked in place, so typing allocates nothing.
CodePoint CodePointAt(std::string_view text, std::size_t i) {
    std::size_t len = Utf8SequenceLength(static_cast<unsigned char>(text[i]));
    // A truncated or malformed sequence counts its lead byte alone.
    for (std::size_t k = 1; k < len; ++k) {
        if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
            len = 1;
            break;
        }
    }
    return {len, len == 4 ? 2 : 1};
}
}  // namespace

// --- Lifecycle -------------------------------------------------------------------------------

void LevelManager::OnCreate() {
    ClaimInstance(instance, *this);
    level = GetWorld().Service<PrefsStore>().GetInt(keys::Level);
}

LevelManager::~LevelManager() {
    ReleaseInstance(instance, *this);
}

void LevelManager::OnActivate() {
    PrefsStore& prefs = GetWorld().Service<PrefsStore>();
    if (prefs.HasKey(keys::Money)) {
        money = prefs.GetInt(keys::Money);
    } else {
        prefs.SetInt(keys::Money, money);  // a new game starts with the authored balance
    }
    if (moneyText) moneyText->text = MoneyText(money);

    if (player) {
        glm::vec3 position = kDefaultPlayerPosition;
        // "playerZ" means nothing without "playerX".
        if (prefs.HasKey(keys::PlayerX)) {
            const glm::vec3 stored{prefs.GetFloat(keys::PlayerX), 0.0f,
                                   prefs.GetFloat(keys::PlayerZ)};
            if (std::isfinite(stored.x) && std::isfinite(stored.z)) {
                position = stored;
                checkRestoredPosition_ = true;  // once every floor is in: OnFirstFrame
            } else {
                Log::Warning("stored player position is not a number; starting at the start");
            }
        }
        player->Object().SetPosition(position);
    }

    if (GameManager::instance) GameManager::instance->isGameRunning = true;

    tutorialCompleted = prefs.GetInt(keys::TutorialCompleted) == 1;
    if (tutorialCompleted) {
        StopRoutine(spawnerRoutine_);
        spawnerRoutine_ = StartRoutine(SpawnPatient());
        if (tutorialObject) tutorialObject->SetActive(false);
        if (startingMoney) startingMoney->SetActive(false);
    }
}

void LevelManager::OnFirstFrame() {
    // A position saved off the floor (through a gate, say) would start the player falling on
    // every start; the floors have all registered by now.
    if (!checkRestoredPosition_ || !player) return;
    checkRestoredPosition_ = false;
    const NavSystem* nav = GetWorld().TryService<NavSystem>();
    if (!nav || !nav->HasFloor()) return;
    const glm::vec3 p = player->Object().Position();
    if (nav->FloorDistance(p, kFloorSearch) <= kOnFloorTolerance) return;
    Log::Warning("stored player position (" + std::to_string(p.x) + ", " + std::to_string(p.z) +
                 ") is off the floor; starting at the start");
    player->Object().SetPosition(kDefaultPlayerPosition);
}

void LevelManager::OnFrame() {
    const Input& input = GetWorld().Service<Input>();
    if (input.KeyDown(Key::Space)) ChangeMoney(50);
    if (input.KeyDown(Key::Keypad0)) SpawnBySick(0);
    if (input.KeyDown(Key::Keypad1)) SpawnBySick(1);
    if (input.KeyDown(Key::Keypad2)) SpawnBySick(2);
    if (input.KeyDown(Key::Keypad3)) SpawnBySick(3);
    if (input.KeyDown(Key::Keypad9)) canAutoSpawn = !canAutoSpawn;
}

void LevelManager::OnApplicationPause(bool paused) {
    if (paused) SaveProgress();
}

void LevelManager::OnApplicationQuit() {
    SaveProgress();
}

// --- Wallet, level, unlocks ------------------------------------------------------------------

void LevelManager::ChangeMoney(int amount) {
    ChangeMoneyAt(amount, nullptr);
}

void LevelManager::CollectMoney(int amount, glm::vec3 where) {
    ChangeMoneyAt(amount, &where);
}

void LevelManager::ChangeMoneyAt(int amount, const glm::vec3* where) {
    // Saturates: a long game or a stored balance near the top must not wrap to a debt.
    const std::int64_t sum = std::int64_t{money} + amount;
    money = static_cast<int>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                      std::numeric_limits<std::int32_t>::max()));
    GetWorld().Service<PrefsStore>().SetInt(keys::Money, money);
    if (moneyText) moneyText->text = MoneyText(money);
    if (amount > 0) GetWorld().Service<Audio>().Play(Sound::Coin);
    if (amount > 0 && RewardFeedback::instance)
        RewardFeedback::instance->MoneyGained(amount, where);
    // The earlier routine's scale tween keeps running; only its second half is dropped.
    StopRoutine(shakeRoutine_);
    shakeRoutine_ = StartRoutine(ShakeUi());
}

Routine LevelManager::ShakeUi() {
    if (!moneyText) co_return;
    World& world = GetWorld();
    const Ref<GameObject> label = &moneyText->Object();
    co_await world.Tweens().ScaleTo(*label, scaleIncrease, shakeDuration);
    if (label) world.Tweens().ScaleTo(*label, 1.0f, shakeDuration);
}

void LevelManager::IncreaseLevel() {
    ++level;
    GetWorld().Service<PrefsStore>().SetInt(keys::Level, level);
}

void LevelManager::NewItemUnlocked() {
    PrefsStore& prefs = GetWorld().Service<PrefsStore>();
    prefs.SetInt(keys::UnlockedCount, prefs.GetInt(keys::UnlockedCount) + 1);

    _onNewItemUnlocked.Raise();  // after the write: subscribers see the new count
}

void LevelManager::TutorialCompleted() {
    GetWorld().Service<PrefsStore>().SetInt(keys::TutorialCompleted, 1);
    // One spawner at a time, however often the tutorial reports its end.
    StopRoutine(spawnerRoutine_);
    spawnerRoutine_ = StartRoutine(SpawnPatient());
}

void LevelManager::SaveProgress() {
    PrefsStore& prefs = GetWorld().Service<PrefsStore>();
    if (player) {
        const glm::vec3 p = player->Object().Position();
        // A position that is not a number would be stored as nothing and restored as the
        // origin; keep the last good one instead.
        if (std::isfinite(p.x) && std::isfinite(p.z)) {
            prefs.SetFloat(keys::PlayerX, p.x);
            prefs.SetFloat(keys::PlayerZ, p.z);
        }
    }
    prefs.Flush();
}

void LevelManager::ResetList(std::vector<Ref<GameObject>>& list) {
    // Destroying deactivates at once, and entries unregister themselves from their registry
    // (which may be `list` itself), so walk a moved-out copy. Every other list and field that
    // names an entry reads null from here on.
    const std::vector<Ref<GameObject>> entries = std::move(list);
    list.clear();
    for (GameObject* entry : entries)
        if (entry) GetWorld().Destroy(*entry);
}

// --- Staged routines -------------------------------------------------------------------------

Routine LevelManager::CameraEffect(GameObject& target) {
    World& world = GetWorld();
    GameObject* camera = world.MainCamera();
    GameObject* rigObject = camera ? camera->Parent() : nullptr;
    const Ref<FollowCamera> rig = rigObject ? rigObject->Get<FollowCamera>() : nullptr;
    if (!rig) co_return;
    // The player's object, not its component: the rig follows objects.
    const Ref<GameObject> playerObject = player ? &player->Object() : nullptr;
    const float stay = cameraStayDuration;

    rig->SetMoveSpeed(cameraMoveSpeed);
    rig->SetTarget(&target);
    co_await WaitSeconds{stay};

    if (!rig) co_return;
    rig->SetTarget(playerObject);
    co_await WaitSeconds{stay * 0.5};

    if (rig) rig->SetMoveSpeed(kCameraRestSpeed);
}

template <class Line>
Routine LevelManager::TypeLine(TextLabel& label, Line line) {
    World& world = GetWorld();
    const Ref<TextLabel> target = &label;
    int units = 0;
    for (std::size_t i = 0; i < line.size();) {
        const CodePoint c = CodePointAt(line, i);
        units += c.utf16Units;
        i += c.bytes;
    }

    label.text.clear();
    label.text.reserve(line.size());  // typed in place, without regrowing as it lengthens
    if (units == 0) co_return;
    const double perUnit = static_cast<double>(typeWriterEffectDuration) / units;

    // Each character is due at an absolute time from the start, so waits that end on frame
    // boundaries do not add up and the line still takes the whole duration.
    RoutineScheduler& scheduler = world.Routines();
    const double start = scheduler.Now();
    std::size_t offset = 0;
    int typedUnits = 0;
    while (offset < line.size()) {
        const CodePoint c = CodePointAt(line, offset);
        if (!target) co_return;
        label.text.append(line.data() + offset, c.bytes);
        offset += c.bytes;
        typedUnits += c.utf16Units;
        const double remaining = start + perUnit * typedUnits - scheduler.Now();
        if (remaining > 1e-9) co_await WaitSeconds{remaining};
    }
}

Routine LevelManager::TypeWriterEffect(TextLabel& label, std::string line) {
    return TypeLine(label, std::move(line));
}

Routine LevelManager::TypeContentLine(TextLabel& label, const std::string& line) {
    return TypeLine(label, std::string_view(line));
}

}  // namespace cs
