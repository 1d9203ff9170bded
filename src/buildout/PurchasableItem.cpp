#include "buildout/PurchasableItem.hpp"

#include <algorithm>

#include "buildout/BookShelfDisplay.hpp"
#include "buildout/RoomDisplay.hpp"
#include "buildout/UpgradePointDisplay.hpp"
#include "clinic/CouchDisplay.hpp"
#include "clinic/GameManager.hpp"
#include "clinic/LevelManager.hpp"
#include "clinic/RewardFeedback.hpp"
#include "clinic/RoomManager.hpp"
#include "clinic/SaveKeys.hpp"
#include "data/ContentRules.hpp"
#include "patients/ShopDisplay.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/prefs/PrefsStore.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/Audio.hpp"
#include "platform/tween/TweenSystem.hpp"
#include "platform/ui/UiElements.hpp"

namespace cs {

namespace {
constexpr float kBounceSeconds = 0.8f;
}  // namespace

std::string PurchasableItem::Identity(const GameObject& object, bool opensRoom) {
    if (opensRoom) return keys::RoomZoneIdentity(object.Name(), object.SiblingIndex());
    // A zone whose parent has no room record is refused by the content checker.
    return keys::ZoneIdentity(RoomManager::RoomIndexOf(object), object.Name(),
                              object.SiblingIndex());
}

PurchasableItem::~PurchasableItem() {
    UnsubscribeAll();
}

void PurchasableItem::UnsubscribeAll() {
    if (LevelManager* lm = LevelManager::instance)
        for (const Notification::Token token : subscriptions_)
            lm->_onNewItemUnlocked.Unsubscribe(token);
    subscriptions_.clear();
}

bool PurchasableItem::PadShown() const {
    return purchaseObject && purchaseObject->ActiveSelf();
}

// --- Activation ------------------------------------------------------------------------------

void PurchasableItem::OnActivate() {
    PrefsStore& prefs = GetWorld().Service<PrefsStore>();
    if (purchaseObject)
        purchaseObject->SetActive(prefs.GetInt(keys::UnlockedCount) >= unlockedAfter);
    objectName = Identity(Object(), RoomDisplay != nullptr);
    level = prefs.GetInt(keys::ZoneLevel(objectName));
    basePriceKey_ = keys::ZoneBasePrice(objectName);
    priceKey_ = keys::ZonePrice(objectName);

    // Bought from the start: the zone keeps no price of its own and is told of nothing.
    if (!isPurchased) {
        const std::string& basePrice = basePriceKey_;
        if (!prefs.HasKey(basePrice)) prefs.SetInt(basePrice, price);
        const std::string& remaining = priceKey_;
        if (prefs.HasKey(remaining))
            price = prefs.GetInt(remaining);
        else
            prefs.SetInt(remaining, price);
        isPurchased = prefs.GetInt(keys::ZoneIsPurchased(objectName)) == 1;
        if (!isPurchased) {
            // Every activation subscribes again, as the notification's callers expect; the
            // fly-over flag keeps the extra calls harmless.
            if (LevelManager* lm = LevelManager::instance)
                subscriptions_.push_back(
                    lm->_onNewItemUnlocked.Subscribe([this] { NewItemUnlocked(); }));
            if (RemainingPriceText) RemainingPriceText->text = MoneyText(price);
            if (lockImage) lockImage->SetActive(true);
            return;
        }
    }
    if (RemainingPriceText && RemainingPriceText->Object().Parent())
        RemainingPriceText->Object().Parent()->SetActive(false);
    if (lockImage) lockImage->SetActive(false);
    Purchase();
}

// --- Gate ------------------------------------------------------------------------------------

void PurchasableItem::NewItemUnlocked() {
    if (isPurchased) return;  // a second subscription of a zone bought meanwhile
    const int unlocked = GetWorld().Service<PrefsStore>().GetInt(keys::UnlockedCount);
    if (unlocked < unlockedAfter) {
        if (purchaseObject) purchaseObject->SetActive(false);
        return;
    }
    if (purchaseObject) purchaseObject->SetActive(true);
    LevelManager* lm = LevelManager::instance;
    if ((RoomDisplay || UpgradePointDisplay) && !cameraEffectDone && lm && purchaseObject &&
        IsActiveAndEnabled()) {
        StartRoutine(lm->CameraEffect(*purchaseObject));
        cameraEffectDone = true;
    }
    // The player may already stand where the pad has just appeared.
    if (isInside) StartPayIn();
}

// --- Pay-in ----------------------------------------------------------------------------------

void PurchasableItem::OnTriggerEnter(Collider& other) {
    if (other.Tag() != "Player" || isPurchased) return;
    ++playerColliders_;
    isInside = true;
    StartPayIn();
}

void PurchasableItem::OnTriggerLeave(Collider& other) {
    if (other.Tag() != "Player") return;
    playerColliders_ = std::max(0, playerColliders_ - 1);
    if (playerColliders_ > 0) return;
    isInside = false;
    StopRoutine(payIn_);  // nothing is paid after the player has left
}

void PurchasableItem::StartPayIn() {
    // A locked zone takes nothing, even where its volume can be reached without the pad.
    if (isPurchased || !PadShown() || IsRunning(payIn_) || !IsActiveAndEnabled()) return;
    payIn_ = StartRoutine(GiveMoney());
}

Routine PurchasableItem::GiveMoney() {
    World& world = GetWorld();
    PrefsStore& prefs = world.Service<PrefsStore>();
    const float base = static_cast<float>(prefs.GetInt(basePriceKey_));
    // Deactivation, the only time the keys are spelt again, ends this routine first.
    const std::string& remaining = priceKey_;
    // Units fall due on a fixed grid from the entry, so waits that end on frame boundaries do
    // not slow the rate below one unit per delay.
    RoutineScheduler& scheduler = world.Routines();
    double due = scheduler.Now();
    while (isInside) {
        // A save cut off between the last unit and the bought flag completes without a charge.
        if (price <= 0) {
            CompletePurchase();
            co_return;
        }
        if (purchaseDelay > 0.0f) {
            due += purchaseDelay;
            const double wait = due - scheduler.Now();
            if (wait > 1e-9) co_await WaitSeconds{wait};
        } else {
            co_await NextFrame{};  // no delay: one unit a frame, never a busy loop
        }
        LevelManager* lm = LevelManager::instance;
        if (!lm || lm->money < 1) continue;  // an empty wallet only pauses
        lm->ChangeMoney(-1);
        world.Service<Audio>().Play(Sound::ZonePay);
        --price;
        if (RemainingPriceText) RemainingPriceText->text = MoneyText(price);
        if (fillBar)
            fillBar->fillAmount = base > 0.0f ? (base - static_cast<float>(price)) / base : 1.0f;
        prefs.SetInt(remaining, price);
    }
}

void PurchasableItem::CompletePurchase() {
    if (RemainingPriceText && RemainingPriceText->Object().Parent())
        RemainingPriceText->Object().Parent()->SetActive(false);
    GetWorld().Service<PrefsStore>().SetInt(keys::ZoneIsPurchased(objectName), 1);
    isPurchased = true;
    // Out before the notification, so the zone is not told of its own purchase.
    UnsubscribeAll();
    if (LevelManager* lm = LevelManager::instance) lm->NewItemUnlocked();
    if (RoomDisplay && GameManager::instance) GameManager::instance->NewIslandUnlocked();
    const glm::vec3 at = purchaseObject ? purchaseObject->Position() : Object().Position();
    RewardFeedback::Celebrate(GetWorld(), at, RoomDisplay ? Sound::Unlock : Sound::Purchase);
    if (RoomDisplay && RewardFeedback::instance) RewardFeedback::instance->CameraPunch();
    Purchase();
}

// --- Purchase --------------------------------------------------------------------------------

void PurchasableItem::Purchase() {
    GameObject& self = Object();
    for (GameObject* child : self.Children()) child->SetActive(true);
    if (purchaseObject) purchaseObject->SetActive(false);
    if (lockImage) lockImage->SetActive(false);

    // A couch or shelf stands beside its zone, as a direct child of its room; one authored
    // hidden comes into view here with the zone's bounce.
    auto bringIn = [&](Component* c) {
        if (!c) return;
        c->SetEnabled(true);
        GameObject& o = c->Object();
        if (o.IsDescendantOf(self)) return;  // shown and bounced with the zone
        if (!o.ActiveSelf()) {
            o.SetActive(true);
            Bounce(o);
        }
    };
    bringIn(bookShelfDisplay);
    bringIn(CouchDisplay);
    bringIn(shopDisplay);
    if (RoomDisplay) RoomDisplay->OpenRoom();

    self.SetLocalScale(glm::vec3(0.0f));
    GetWorld().Tweens().ScaleTo(self, 1.0f, kBounceSeconds).SetEase(Ease::InBounce);
}

void PurchasableItem::Bounce(GameObject& target) {
    const glm::vec3 authored = target.LocalScale();
    target.SetLocalScale(glm::vec3(0.0f));
    GameObject* o = &target;  // the tween ends with its owner, so the pointer cannot dangle
    GetWorld()
        .Tweens()
        .Float(
            target, [] { return 0.0f; }, [o, authored](float v) { o->SetLocalScale(authored * v); },
            1.0f, kBounceSeconds)
        .SetEase(Ease::InBounce);
}

void PurchasableItem::Upgrade() {
    ++level;
    GetWorld().Service<PrefsStore>().SetInt(keys::ZoneLevel(objectName), level);
}

const ComponentType& PurchasableItem::StaticType() {
    using P = PurchasableItem;
    static const ComponentType type = DescribeComponent<P>(
        "PurchasableItem",
        {Field<&P::unlockedAfter>("unlockedAfter"), Field<&P::purchaseObject>("purchaseObject"),
         Field<&P::bookShelfDisplay>("bookShelfDisplay"), Field<&P::shopDisplay>("shopDisplay"),
         Field<&P::CouchDisplay>("CouchDisplay"), Field<&P::RoomDisplay>("RoomDisplay"),
         Field<&P::UpgradePointDisplay>("UpgradePointDisplay"), Field<&P::price>("price"),
         Field<&P::isPurchased>("isPurchased"), Field<&P::level>("level"),
         Field<&P::lockImage>("lockImage"), Field<&P::RemainingPriceText>("RemainingPriceText"),
         Field<&P::fillBar>("fillBar"), Field<&P::isInside>("isInside"),
         Field<&P::objectName>("objectName"), Field<&P::cameraEffectDone>("cameraEffectDone"),
         Field<&P::purchaseDelay>("purchaseDelay")},
        {Operation<&P::Purchase>("Purchase"), Operation<&P::Upgrade>("Upgrade")});
    return type;
}

namespace {
// A zone that costs nothing would sell itself on the first step; one outside a room would save
// its progress under room 0's keys, silently shared with a zone of that room.
void CheckZone(const PurchasableItem& zone, const RuleCheck& check) {
    check.Require(zone.price >= 1, "price", "a price of at least 1");
    check.Require(zone.purchaseObject != nullptr, "purchaseObject", "a reference to the pad");
    if (zone.RoomDisplay || check.InTemplate()) return;
    const GameObject* parent = zone.Object().Parent();
    if (!parent || !parent->Get<RoomManager>())
        check.Fail("", "a zone that opens no room to be a direct child of a room's RoomManager",
                   parent ? "a zone under \"" + parent->Name() + "\", which has no RoomManager"
                          : std::string("a zone at the top of the scene"));
}
const RuleRegistration zoneRules{&CheckZone};
}  // namespace

}  // namespace cs
