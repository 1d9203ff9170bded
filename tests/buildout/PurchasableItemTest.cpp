/*
 * Exercises buy zones that drain the player's wallet one unit at a time and then reveal what was
 * bought. A test builds its zones under a room, sets prices and links before Start, teleports the
 * player onto a pad and checks wallet, remaining price and saved keys after a known number of 0.1
 * s steps. Paying off a zone raises the unlock count and then a shared notification, which opens
 * further zones and may send the camera to them. Saved keys depend on the order in which siblings
 * are created, so adding an object to a room earlier changes the key names expected here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "buildout/PurchasableItem.hpp"
#include "buildout/RoomDisplay.hpp"
#include "clinic/CouchDisplay.hpp"
#include "clinic/RoomManager.hpp"
#include "clinic/SaveKeys.hpp"
#include "platform/fx/FollowCamera.hpp"
#include "platform/prefs/PrefsStore.hpp"
#include "platform/services/Analytics.hpp"
#include "therapists/TherapistRig.hpp"

namespace cs {
namespace {

using test::PlayerRig;

constexpr glm::vec3 kAway{0.0f, 0.0f, -5.0f};

/// The player rig in room 0, with a follow-camera rig over the camera and buy zones made to
/// order: each a trigger volume with a pad holding the price label and the fill bar.
struct ZoneRig : PlayerRig {
    // The follow component sits on this parent object and the camera hangs below it, so the tests
    // read the fly-over from the component's target.
    GameObject& cameraRig = s.Object("CameraRig");
    FollowCamera& follow = s.Add<FollowCamera>(cameraRig);
    GameObject& room0 = s.Object("Room0");
    RoomManager& record0 = s.Add<RoomManager>(room0);
    PrefsStore& prefs = s.runtime().Prefs();

    struct Zone {
        PurchasableItem* item = nullptr;
        GameObject* pad = nullptr;
        GameObject* priceBox = nullptr;
        TextLabel* label = nullptr;
        Image* fill = nullptr;
        GameObject* lock = nullptr;
    };

    ZoneRig() { cameraObject.SetParent(&cameraRig); }

    // Builds the zone object with its trigger, then the pad, with the price box, label and bar
    // nested below it. The lock hangs directly on the zone, so hiding the pad does not hide it.
    // `unlockedAfter` is the number of purchases needed before the pad shows; 0 shows it from the
    // start. Call it before Start, and mind the order of calls, since the sibling index becomes
    // part of the save key.
    Zone MakeZone(GameObject& parent, const std::string& name, glm::vec3 at, int price,
                  int unlockedAfter = 0) {
        Zone z;
        GameObject& o = s.Object(name, &parent).At(at);
        s.Add<BoxCollider>(o, [](BoxCollider& b) {
            b.isTrigger = true;
            b.size = {2.0f, 2.0f, 2.0f};
            b.center = {0.0f, 1.0f, 0.0f};
        });
        z.pad = &s.Object("Pad", &o).Get();
        z.priceBox = &s.Object("PriceBox", z.pad).Get();
        z.label = &s.Add<TextLabel>(s.Object("Price", z.priceBox));
        z.fill = &s.Add<Image>(s.Object("Fill", z.priceBox), [](Image& i) { i.fillAmount = 0.0f; });
        z.lock = &s.Object("Lock", &o).Inactive().Get();
        z.item = &s.Add<PurchasableItem>(o, [&](PurchasableItem& p) {
            p.price = price;
            p.unlockedAfter = unlockedAfter;
            p.purchaseObject = z.pad;
            p.RemainingPriceText = z.label;
            p.fillBar = z.fill;
            p.lockImage = z.lock;
        });
        return z;
    }

    /// A couch beside its zone, hidden and switched off until the zone is bought.
    CouchDisplay& HiddenCouch(glm::vec3 at) {
        // The couch is a child of room 0 and takes up a sibling index: a zone made after it is
        // child 1, not child 0.
        GameObject& c = s.Object("CouchA", &room0).At(at).Inactive();
        CouchDisplay& couch = s.Add<CouchDisplay>(c);
        // The object is inactive and the component is disabled as well, so a purchase has to undo
        // both before the couch works.
        couch.SetEnabled(false);
        return couch;
    }

    void PlayerTo(glm::vec3 p) { playerObject.SetPosition(p); }
    int Unlocked() const { return prefs.GetInt(keys::UnlockedCount); }
};

/// Writes the keys a finished run left into `to`: the next run of the game on the same save.
/// (One run at a time: the manager is a single instance.)
void CarryOver(const std::vector<PrefsStore::Entry>& saved, PrefsStore& to) {
    // An entry is either an integer or a float, and each has to go back through the setter of its
    // own type. `std::get<float>` would throw on anything else.
    for (const PrefsStore::Entry& e : saved) {
        if (const auto* i = std::get_if<std::int32_t>(&e.value))
            to.SetInt(e.key, *i);
        else
            to.SetFloat(e.key, std::get<float>(e.value));
    }
}

TEST(PurchasableItem, IdentityIsTheRoomTheNameAndTheSiblingIndex) {
    ZoneRig r;
    GameObject& room1 = r.s.Object("Room1");
    r.s.Add<RoomManager>(room1, [](RoomManager& m) { m.roomIndex = 1; });
    r.s.Object("Wall", &room1);
    r.s.Object("Floor", &room1);
    // Wall and Floor are children 0 and 1, so this zone gets index 2 and the identity "1.room" +
    // "Couch" + "2". The same name in room 0 yields a different key, which keeps the two apart in
    // the save.
    const auto couch1 = r.MakeZone(room1, "Couch", {20, 0, 4}, 7);   // third child of room 1
    const auto couch0 = r.MakeZone(r.room0, "Couch", {4, 0, 4}, 5);  // first child of room 0
    GameObject& hall = r.s.Object("Hall");
    r.s.Object("Sign", &hall);
    const auto roomZone = r.MakeZone(hall, "Room2", {7, 0, 0}, 9);  // second child, no room
    GameObject& shown = r.s.Object("Shown", &roomZone.item->Object());
    roomZone.item->RoomDisplay = &r.s.Add<RoomDisplay>(shown);
    r.s.Start();

    EXPECT_EQ(couch1.item->objectName, "1.roomCouch2");
    EXPECT_EQ(couch0.item->objectName, "0.roomCouch0");
    // This zone has no room number in front: the name "Room2" is followed directly by the sibling
    // index 1.
    EXPECT_EQ(roomZone.item->objectName, "Room21");
    // First activation seeds the full and the remaining price under the identity.
    EXPECT_EQ(r.prefs.GetInt("1.roomCouch2basePrice"), 7);
    EXPECT_EQ(r.prefs.GetInt("1.roomCouch2/price"), 7);
    EXPECT_EQ(r.prefs.GetInt("0.roomCouch0/price"), 5);
    EXPECT_EQ(r.prefs.GetInt("Room21basePrice"), 9);
    // Checks for absence and not for a value of 0, since GetInt alone could not tell the two
    // apart.
    EXPECT_FALSE(r.prefs.HasKey("0.roomCouch0/isPurchased"));
    EXPECT_EQ(couch0.label->text, "5$");
    // The lock was built inactive, so activation of an open zone turned it on.
    EXPECT_TRUE(couch0.lock->ActiveSelf());
    EXPECT_TRUE(couch0.pad->ActiveSelf());
}

TEST(PurchasableItem, TakesOneUnitPerDelayPausesOnAnEmptyWalletAndStopsWhenLeft) {
    ZoneRig r;
    const auto zone = r.MakeZone(r.room0, "Couch", {4, 0, 4}, 25);
    // Less money than the price of 25, so the wallet runs dry before the zone is paid off.
    r.lm->money = 10;
    r.s.Start();
    r.PlayerTo({4, 0, 4});
    r.s.Frames(2);
    ASSERT_TRUE(zone.item->isInside);

    // 0.1 s per unit: after 0.55 s five units are in.
    r.s.Seconds(0.55);
    EXPECT_EQ(r.lm->money, 5);
    EXPECT_EQ(zone.item->price, 20);
    EXPECT_EQ(r.prefs.GetInt("0.roomCouch0/price"), 20);
    EXPECT_EQ(zone.label->text, "20$");
    // The bar shows the share already paid: 25 less the remaining 20 is 5, and 5 / 25 gives 0.2.
    EXPECT_FLOAT_EQ(zone.fill->fillAmount, 5.0f / 25.0f);

    r.s.Seconds(1.0);
    EXPECT_EQ(r.lm->money, 0);
    EXPECT_EQ(zone.label->text, "15$") << "ten units, then it waits";

    r.lm->ChangeMoney(3);  // money arriving while the player stands there is taken at once
    r.s.Seconds(0.35);
    EXPECT_EQ(r.lm->money, 0);
    EXPECT_EQ(zone.item->price, 12);

    // Money is put in just as the player leaves, so the pay-in is stopped by the leaving and not
    // by an empty wallet.
    r.lm->ChangeMoney(4);
    r.PlayerTo(kAway);
    r.s.Seconds(1.0);
    EXPECT_FALSE(zone.item->isInside);
    EXPECT_EQ(r.lm->money, 4) << "nothing is paid after the player has left";
    EXPECT_EQ(zone.item->price, 12);
}

TEST(PurchasableItem, TheRemainingPriceSurvivesARestartAndTheBasePriceIsWrittenOnce) {
    std::vector<PrefsStore::Entry> saved;
    {
        ZoneRig first;
        first.MakeZone(first.room0, "Couch", {4, 0, 4}, 10);
        first.s.Start();
        first.PlayerTo({4, 0, 4});
        first.s.Seconds(0.45);  // four units
        ASSERT_EQ(first.prefs.GetInt("0.roomCouch0/price"), 6);
        ASSERT_EQ(first.lm->money, 16);
        saved = first.prefs.All();
    }
    ZoneRig second;
    // Has to come before Start, where a zone reads its stored price or seeds a missing one.
    CarryOver(saved, second.prefs);
    const auto zone = second.MakeZone(second.room0, "Couch", {4, 0, 4}, 40);  // re-priced
    second.s.Start();
    // The stored 6 wins over the authored 40, and the base price stays at the 10 written in the
    // first run.
    EXPECT_EQ(zone.item->price, 6);
    EXPECT_EQ(zone.label->text, "6$");
    EXPECT_EQ(second.prefs.GetInt("0.roomCouch0basePrice"), 10);
    EXPECT_FLOAT_EQ(zone.fill->fillAmount, 0.0f) << "the authored fill until the next unit";

    second.PlayerTo({4, 0, 4});
    second.s.Seconds(0.15);
    EXPECT_EQ(zone.item->price, 5);
    // One unit leaves 5 of 10, so (10 − 5) / 10 = 0.5. Measured against the new price of 40 it
    // would be 0.875.
    EXPECT_FLOAT_EQ(zone.fill->fillAmount, 0.5f) << "measured against the stored base price";
    // The wallet was carried over too: the first run left 16, and one unit makes 15. A fresh
    // wallet of 20 would have given 19.
    EXPECT_EQ(second.lm->money, 15);
}

TEST(PurchasableItem, PayingOffBringsTheCouchInAndOpensTheNextZonesOnTheSameNotification) {
    ZoneRig r;
    CouchDisplay& couch = r.HiddenCouch({4, 0, 6});
    const auto first = r.MakeZone(r.room0, "Couch", {4, 0, 4}, 3);
    first.item->CouchDisplay = &couch;
    const auto next = r.MakeZone(r.room0, "Shelf", {-4, 0, 4}, 5, 1);
    const auto later = r.MakeZone(r.room0, "Shelf", {-4, 0, 0}, 5, 2);
    std::vector<int> arrowSaw;
    r.s.Start();
    // Records the stored count at the moment of the notification. A listener called before the
    // count was written would see 0, and a second notification would add a second entry.
    r.lm->_onNewItemUnlocked.Subscribe([&] { arrowSaw.push_back(r.Unlocked()); });
    EXPECT_FALSE(next.pad->ActiveSelf());
    EXPECT_FALSE(later.pad->ActiveSelf());
    EXPECT_FALSE(couch.Object().ActiveSelf());
    // Counted after the test's own listener was added, so the later drop by one can only come from
    // a zone.
    const std::size_t subscribers = r.lm->_onNewItemUnlocked.Count();

    r.PlayerTo({4, 0, 4});
    // Three units fall due at 0.1, 0.2 and 0.3 s, so the purchase has happened but the bounce has
    // hardly begun.
    r.s.Seconds(0.35);
    EXPECT_TRUE(first.item->isPurchased);
    EXPECT_EQ(r.prefs.GetInt("0.roomCouch1/isPurchased"), 1) << "the couch is child 0";
    EXPECT_EQ(r.Unlocked(), 1);
    EXPECT_EQ(arrowSaw, std::vector<int>{1}) << "raised once, after the count was written";
    EXPECT_EQ(r.lm->_onNewItemUnlocked.Count(), subscribers - 1) << "the bought zone left";
    EXPECT_TRUE(next.pad->ActiveSelf());
    EXPECT_FALSE(later.pad->ActiveSelf());
    EXPECT_FALSE(first.pad->ActiveSelf());
    EXPECT_FALSE(first.priceBox->ActiveSelf());
    EXPECT_FALSE(first.lock->ActiveSelf());
    EXPECT_TRUE(couch.Object().ActiveSelf());
    EXPECT_TRUE(couch.Enabled());
    EXPECT_EQ(std::count(r.lm->CouchesList.begin(), r.lm->CouchesList.end(), &couch.Object()), 1);

    // The bounce: from nothing back to full size within 0.8 s.
    EXPECT_LT(first.item->Object().LocalScale().x, 0.5f);
    r.s.Seconds(0.85);
    EXPECT_FLOAT_EQ(first.item->Object().LocalScale().x, 1.0f);
    EXPECT_FLOAT_EQ(couch.Object().LocalScale().y, 1.0f);

    // Standing on a bought zone takes nothing.
    r.PlayerTo(kAway);
    // The zone must see the player leave, or coming back would not count as a new entry.
    r.s.Frames(2);
    const int money = r.lm->money;
    r.PlayerTo({4, 0, 4});
    r.s.Seconds(0.5);
    EXPECT_EQ(r.lm->money, money);
}

TEST(PurchasableItem, ALockedZoneTakesNoMoneyUntilItsPadShows) {
    ZoneRig r;
    const auto locked = r.MakeZone(r.room0, "Shelf", {-4, 0, 4}, 5, 1);
    r.s.Start();
    r.PlayerTo({-4, 0, 4});
    r.s.Seconds(0.5);
    // Entry is tracked even while the zone is locked. This is what lets the payment begin later
    // without the player stepping off and on again.
    EXPECT_TRUE(locked.item->isInside);
    EXPECT_EQ(r.lm->money, 20);
    EXPECT_EQ(locked.item->price, 5);

    // The gate opens while the player stands there: the pay-in starts at once.
    r.lm->NewItemUnlocked();
    EXPECT_TRUE(locked.pad->ActiveSelf());
    r.s.Seconds(0.25);
    // Two units fit into 0.25 s, so the price goes from 5 to 3 and the wallet from 20 to 18.
    EXPECT_EQ(locked.item->price, 3);
    EXPECT_EQ(r.lm->money, 18);
}

TEST(PurchasableItem, AZoneAuthoredAsBoughtKeepsNoKeysAndHearsNothing) {
    ZoneRig r;
    CouchDisplay& couch = r.HiddenCouch({4, 0, 6});
    const auto zone = r.MakeZone(r.room0, "Couch", {4, 0, 4}, 5);
    zone.item->CouchDisplay = &couch;
    // Set before Start, so activation already finds the zone bought and reveals the couch without
    // any payment.
    zone.item->isPurchased = true;
    r.s.Start();
    r.s.Frames(1);
    EXPECT_EQ(r.lm->_onNewItemUnlocked.Count(), 0u);
    // Searches all keys for the name and not for one exact key, so it holds whatever sibling index
    // the zone was given.
    for (const PrefsStore::Entry& e : r.prefs.All())
        EXPECT_EQ(e.key.find("roomCouch"), std::string::npos) << e.key;
    EXPECT_TRUE(couch.Object().ActiveSelf());
    EXPECT_TRUE(couch.Enabled());
    EXPECT_FALSE(zone.pad->ActiveSelf());
    EXPECT_FALSE(zone.priceBox->ActiveSelf());
    r.PlayerTo({4, 0, 4});
    r.s.Seconds(0.5);
    EXPECT_EQ(r.lm->money, 20);
}

TEST(PurchasableItem, RoomAndStationZonesFlyTheCameraOncePerRun) {
    ZoneRig r;
    r.MakeZone(r.room0, "Couch", {4, 0, 4}, 1);
    const auto room = r.MakeZone(r.room0, "Room2", {7, 0, 0}, 50, 1);
    // Wall is shown, ground and content are hidden; buying the room has to flip all three.
    GameObject& wall = r.s.Object("Wall");
    GameObject& ground = r.s.Object("Ground").Inactive();
    GameObject& content = r.s.Object("Room1").Inactive();
    room.item->RoomDisplay = &r.s.Add<RoomDisplay>(room.item->Object(), [&](RoomDisplay& d) {
        d.wall = &wall;
        d.ground = &ground;
        d.roomObject = &content;
    });
    r.lm->cameraStayDuration = 1.0f;
    r.lm->money = 60;
    r.s.Start();
    // Deactivated and activated again: subscribed twice, told twice, flown once.
    room.item->Object().SetActive(false);
    room.item->Object().SetActive(true);
    // One subscription from the couch zone and two from the room zone. A second flight is
    // therefore held back by the zone's own flag and not by the number of subscriptions.
    EXPECT_EQ(r.lm->_onNewItemUnlocked.Count(), 3u);

    r.PlayerTo({4, 0, 4});
    r.s.Seconds(0.15);
    ASSERT_EQ(r.Unlocked(), 1);
    EXPECT_TRUE(room.item->cameraEffectDone);
    EXPECT_EQ(r.follow.target, room.pad);
    // Just over the camera's stay of 1 s, after which it follows the player again.
    r.s.Seconds(1.1);
    EXPECT_EQ(r.follow.target, &r.playerObject);

    r.lm->NewItemUnlocked();  // a later purchase: no second fly-over
    r.s.Frames(2);
    EXPECT_EQ(r.follow.target, &r.playerObject);

    // Buying the room opens it, lets the second gate spawn and reports the progression.
    const std::size_t events = r.s.runtime().GetAnalytics().Events().size();
    r.PlayerTo({7, 0, 0});
    // The price of 50 at 0.1 s per unit takes 5 s. The wallet started at 60 and paid 1 for the
    // couch, so it lasts.
    r.s.Seconds(5.1);
    EXPECT_TRUE(room.item->isPurchased);
    EXPECT_FALSE(wall.ActiveSelf());
    EXPECT_TRUE(ground.ActiveSelf());
    EXPECT_TRUE(content.ActiveSelf());
    EXPECT_TRUE(r.lm->secondRoomUnlocked);
    const auto& log = r.s.runtime().GetAnalytics().Events();
    // Compared with the number taken before the purchase, so earlier events do not matter and
    // exactly one new one is required.
    ASSERT_EQ(log.size(), events + 1);
    EXPECT_EQ(log.back().status, ProgressionStatus::Complete);
    EXPECT_EQ(log.back().name, "Complete The Game");
    // The zone stands in room 0, yet its key has no "0.room" in front, unlike that of a couch zone
    // in the same room.
    EXPECT_EQ(r.prefs.GetInt("Room21/isPurchased"), 1);
}

}  // namespace
}  // namespace cs

namespace cs {
namespace {

// The fly-over flag is not saved: a new run flies to a room zone shown in an earlier one.
TEST(PurchasableItem, AfterARestartTheFirstPurchaseFliesTheCameraAgain) {
    std::vector<PrefsStore::Entry> saved;
    {
        ZoneRig first;
        first.MakeZone(first.room0, "Couch", {4, 0, 4}, 1);
        first.MakeZone(first.room0, "Room2", {7, 0, 0}, 50, 1).item->RoomDisplay =
            &first.s.Add<RoomDisplay>(first.s.Object("Room1"));
        first.s.Start();
        first.PlayerTo({4, 0, 4});
        first.s.Seconds(0.3);
        ASSERT_EQ(first.Unlocked(), 1);
        saved = first.prefs.All();
    }
    ZoneRig second;
    CarryOver(saved, second.prefs);
    // Couch and room zone are made in the same order as in the first run, so they get the same
    // indices and find their saved keys. The extra shelf zone comes last so as not to shift them.
    second.MakeZone(second.room0, "Couch", {4, 0, 4}, 1);
    const auto room = second.MakeZone(second.room0, "Room2", {7, 0, 0}, 50, 1);
    room.item->RoomDisplay = &second.s.Add<RoomDisplay>(second.s.Object("Room1"));
    second.MakeZone(second.room0, "Shelf", {-4, 0, 4}, 1);
    second.lm->cameraStayDuration = 1.0f;
    second.s.Start();
    // The carried-over count of 1 already satisfies the gate, so activation opens the pad with no
    // notification involved.
    EXPECT_TRUE(room.pad->ActiveSelf());
    EXPECT_FALSE(room.item->cameraEffectDone) << "shown on activation, without a fly-over";
    second.PlayerTo({-4, 0, 4});
    second.s.Seconds(0.3);
    ASSERT_EQ(second.Unlocked(), 2);
    EXPECT_TRUE(room.item->cameraEffectDone);
    // The shelf costs one unit, paid after about 0.1 s of the 0.3 s, and the stay of 1 s keeps the
    // camera on the pad when this is read.
    EXPECT_EQ(second.follow.target, room.pad);
}

}  // namespace
}  // namespace cs
