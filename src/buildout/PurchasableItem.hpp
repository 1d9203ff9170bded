#pragma once
#include <string>
#include <vector>

#include "platform/routine/Routine.hpp"
#include "platform/scene/Component.hpp"
#include "platform/scene/Notification.hpp"
#include "platform/scene/Ref.hpp"

namespace cs {

class BookShelfDisplay;
class ShopDisplay;
class CouchDisplay;
class RoomDisplay;
class UpgradePointDisplay;
class TextLabel;
class Image;

/// A buy zone: a pad that takes money one unit per `purchaseDelay` while the player stands on
/// it and, once paid off, brings what it sells into play (a shelf, a couch, a cash desk, a room
/// or the upgrade station). Its pad shows once "UnlockedCount" reaches `unlockedAfter`; its
/// remaining price and bought flag are saved under keys made from its place in the scene.
class PurchasableItem : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    // --- Authored ----------------------------------------------------------------------------
    int unlockedAfter = 0;           // purchases needed before the pad shows
    Ref<GameObject> purchaseObject;  // the pad; the fly-over's target
    Ref<BookShelfDisplay> bookShelfDisplay;
    Ref<ShopDisplay> shopDisplay;
    Ref<cs::CouchDisplay> CouchDisplay;
    Ref<cs::RoomDisplay> RoomDisplay;                  // set: this zone opens a room
    Ref<cs::UpgradePointDisplay> UpgradePointDisplay;  // set: the station's zone
    int price = 0;             // authored: the full price; at run time: what is left to pay
    bool isPurchased = false;  // authored true: bought from the start, no keys, no subscription
    int level = 0;
    Ref<GameObject> lockImage;
    Ref<TextLabel> RemainingPriceText;  // its parent is hidden once bought
    Ref<Image> fillBar;                 // paid share of the base price
    // --- Run time ----------------------------------------------------------------------------
    bool isInside = false;          // the player stands in the zone
    std::string objectName;         // the zone identity, the stem of its saved keys
    bool cameraEffectDone = false;  // the fly-over ran in this run of the game
    float purchaseDelay = 0.1f;     // seconds before each unit is taken

    /// The pay-in: one unit per `purchaseDelay` while the player stays; an empty wallet pauses.
    Routine GiveMoney();
    /// Shows what the zone sells: its children, the referenced components, the room; bounces.
    void Purchase();
    /// Subscriber of OnNewItemUnlocked: re-checks the gate, flies the camera once per run.
    void NewItemUnlocked();
    void Upgrade();

    /// Identity of a zone on `object`: a room zone is "<name><sibling index>", any other zone
    /// "<room index>.room<name><sibling index>" with the room taken from its parent.
    static std::string Identity(const GameObject& object, bool opensRoom);

    void OnActivate() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerLeave(Collider& other) override;
    ~PurchasableItem() override;

private:
    bool PadShown() const;
    void StartPayIn();
    void CompletePurchase();
    void UnsubscribeAll();
    void Bounce(GameObject& target);

    std::vector<Notification::Token> subscriptions_;  // one per unbought activation
    // The zone's price keys, spelt out at activation: the pay-in reads them every unit.
    std::string basePriceKey_;
    std::string priceKey_;
    RoutineHandle payIn_;
    int playerColliders_ = 0;  // a player with two colliders is inside until both have left
};

}  // namespace cs
