/*
 * Activation ties a starting-money pickup to a store key by its sibling index and hides it if that
 * key holds 1, the value collecting writes.
 */
#include "patients/MoneyDisplay.hpp"

#include "clinic/LevelManager.hpp"
#include "clinic/SaveKeys.hpp"
#include "platform/prefs/PrefsStore.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"

namespace cs {

const ComponentType& MoneyDisplay::StaticType() {
    static const ComponentType type = DescribeComponent<MoneyDisplay>("MoneyDisplay", {});
    return type;
}

void MoneyDisplay::OnActivate() {
    const LevelManager* lm = LevelManager::instance;
    GameObject& self = Object();
    if (!lm || !lm->startingMoney || self.Parent() != lm->startingMoney) return;
    // Kept on later activations, since a shifted sibling index would name another pickup's key.
    if (startingIndex_ < 0) startingIndex_ = self.SiblingIndex();
    if (GetWorld().Service<PrefsStore>().GetInt(keys::StartingMoneyCollected(startingIndex_)) == 1)
        self.SetActive(false);  // paid out on an earlier start
}

void MoneyDisplay::Collected() {
    // Still -1 if activation returned early, so desk money writes no key.
    if (startingIndex_ < 0) return;
    GetWorld().Service<PrefsStore>().SetInt(keys::StartingMoneyCollected(startingIndex_), 1);
}

}  // namespace cs
