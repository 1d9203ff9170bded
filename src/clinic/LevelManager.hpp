#pragma once
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "platform/routine/Routine.hpp"
#include "platform/scene/Component.hpp"
#include "platform/scene/Notification.hpp"
#include "platform/scene/Ref.hpp"
#include "platform/scene/Template.hpp"

namespace cs {

class SicknessObject;
class AssistanDisplay;
class BookShelfDisplay;
class PlayerDisplay;
class UpgradePointDisplay;
class ShopDisplay;
class TextLabel;
class CouchDisplay;

/// The clinic-wide single instance: wallet, level, unlock counter and its notification, the
/// camera fly-over, the typewriter effect, saving, the registries, the spawner and dispatch.
class LevelManager : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    static LevelManager* instance;

    // Authored and run-time fields, in declaration order.
    std::vector<const SicknessObject*> SicknessObjects;
    std::vector<Ref<AssistanDisplay>> AssistantsList;
    std::vector<Ref<BookShelfDisplay>> BookShelfDisplays;
    std::vector<Ref<GameObject>> CouchesList;
    std::vector<Ref<GameObject>> patientList;
    Ref<TextLabel> moneyText;
    Ref<PlayerDisplay> player;
    int money = 0;
    int level = 0;
    Template healParticle;
    int dollarAmount = 0;
    bool tutorialCompleted = false;
    Ref<GameObject> entrancePoint;
    Ref<GameObject> exitGate;
    Ref<cs::UpgradePointDisplay> UpgradePointDisplay;
    Ref<ShopDisplay> shop;
    float typeWriterEffectDuration = 0.0f;
    Ref<GameObject> exitGate2;
    Ref<ShopDisplay> Shop2;
    Ref<GameObject> startingMoney;
    Ref<GameObject> tutorialObject;
    Template patientTemplate;
    float SpawnPatientDelay = 0.0f;
    bool secondRoomUnlocked = false;
    float cameraMoveSpeed = 6.0f;
    float cameraStayDuration = 0.0f;
    bool canSpawnOnSecondRoom = false;
    Notification _onNewItemUnlocked;  // OnNewItemUnlocked: subscribers, in order
    float scaleIncrease = 1.0f;
    float shakeDuration = 0.0f;
    bool canAutoSpawn = false;

    // Wallet, level, unlocks.
    void ChangeMoney(int amount);
    /// ChangeMoney for money picked up at `where`: the gain's feedback starts there.
    void CollectMoney(int amount, glm::vec3 where);
    void IncreaseLevel();
    void NewItemUnlocked();
    void TutorialCompleted();
    void SaveProgress();
    void ResetList(std::vector<Ref<GameObject>>& list);

    // Staged routines; the caller runs them on its own component.
    Routine CameraEffect(GameObject& target);
    Routine TypeWriterEffect(TextLabel& label, std::string line);
    /// As TypeWriterEffect, for a line of content (a sickness's dialogue), which outlives every
    /// routine: it is read in place instead of copied, so typing it allocates nothing.
    Routine TypeContentLine(TextLabel& label, const std::string& line);
    Routine ShakeUi();

    // Spawner and dispatch.
    Routine SpawnPatient();
    void SpawnBySick(int dialogIndex);
    void NewEmptyCouch();
    bool NewPatientSit(CouchDisplay& couch, const SicknessObject* sickness);

    void OnCreate() override;
    void OnActivate() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    ~LevelManager() override;

private:
    /// Types `line` (a string it owns, or a view of content) into `label`.
    template <class Line>
    Routine TypeLine(TextLabel& label, Line line);
    void ChangeMoneyAt(int amount, const glm::vec3* where);

    RoutineHandle shakeRoutine_;
    RoutineHandle spawnerRoutine_;
    bool checkRestoredPosition_ = false;  // a stored position to check against the floor
};

}  // namespace cs
