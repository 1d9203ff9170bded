/*
 * Checks how a stored upgrade level is turned into a value, and how the station sells hires,
 * cashiers and upgrade steps. The first tests call the lookup functions on plain lists or a bare
 * station, with no scene. The later ones build a full station with panel, buttons, assistants and
 * desks, call its purchase methods directly, and read wallet, saved keys, labels and the affected
 * characters. Stored levels count up from 0 and the last one is the number of prices less one, so
 * the last price in a list is never charged.
 */
#include <gtest/gtest.h>

#include <vector>

#include "buildout/PurchasableItem.hpp"
#include "buildout/UpgradePointDisplay.hpp"
#include "clinic/SaveKeys.hpp"
#include "patients/ShopDisplay.hpp"
#include "platform/prefs/MemoryPrefs.hpp"
#include "therapists/AssistanDisplay.hpp"
#include "therapists/TherapistRig.hpp"

namespace cs {
namespace {

TEST(UpgradePointDisplay, TheStoredLevelPicksTheValueInForce) {
    const std::vector<int> prices{100, 200, 300};
    const std::vector<int> counts{2, 3, 5};
    const std::vector<float> speeds{4.0f, 4.5f, 5.25f};
    struct Case {
        int level;
        int count;
        float speed;
    };
    // The last two rows go to the ends of the integer range, where a bound worked out by adding to
    // or subtracting from the level could overflow.
    const Case cases[] = {
        {0, 2, 4.0f},
        {1, 3, 4.5f},
        {2, 5, 5.25f},
        // A damaged save: past the list reads the last entry, below it entry 0.
        {3, 5, 5.25f},
        {2147483647, 5, 5.25f},
        {-1, 2, 4.0f},
        {-2147483647 - 1, 2, 4.0f},
    };
    for (const Case& c : cases) {
        // The fallback of −7 is in none of the lists, so it would stand out if the lookup used it
        // while values exist.
        EXPECT_EQ(UpgradePointDisplay::ValueAt(counts, prices, c.level, -7), c.count) << c.level;
        EXPECT_FLOAT_EQ(UpgradePointDisplay::ValueAt(speeds, prices, c.level, -7.0f), c.speed)
            << c.level;
    }
}

// Values authored past the last storable level are never in force: a damaged level reads the
// value of the highest level the station can store, prices.size() − 1.
TEST(UpgradePointDisplay, ADamagedLevelReadsTheHighestStorableLevel) {
    UpgradePointDisplay station;
    // Two prices allow levels 0 and 1, so a damaged level reads entry 1, which is 5.0, and 6.5 and
    // 9.0 stay out of reach. By the same count three pickup prices end at entry 2, and a single
    // stack price ends at entry 0.
    station.SpeedUpgradePrice = {100, 200};
    station.SpeedByLevel = {4.0f, 5.0f, 6.5f, 9.0f};
    station.pickupCountUpgradePrice = {50, 80, 120};
    station.pickupCountLevel = {2, 3, 5, 8, 13};
    station.AiStackUpgradePrice = {70};
    station.AiStackByLevel = {1, 2, 3};
    for (int level : {7, 2147483647}) {
        EXPECT_FLOAT_EQ(station.SpeedAt(level, 0.0f), 5.0f) << level;
        EXPECT_EQ(station.PickupCountAt(level, 0), 5) << level;
        EXPECT_EQ(station.AiStackAt(level, 0), 1) << level;
    }
    // The highest level a save can properly hold gives the same value as a damaged one, so the
    // clamp changes nothing for an undamaged save.
    EXPECT_FLOAT_EQ(station.SpeedAt(1, 0.0f), 5.0f);
    EXPECT_EQ(station.PickupCountAt(2, 0), 5);
    EXPECT_EQ(UpgradePointDisplay::LevelBound(station.pickupCountUpgradePrice), 2);
    // No prices still gives 0 and not −1, so the bound can be used as an index.
    EXPECT_EQ(UpgradePointDisplay::LevelBound({}), 0);
    // Values shorter than the prices (an authoring error) still stay inside the values.
    station.pickupCountLevel = {2, 3};
    // The prices would allow entry 2, but the list has just two values, so the index is held to 1
    // and reads 3.
    EXPECT_EQ(station.PickupCountAt(2, 0), 3);
}

TEST(UpgradePointDisplay, AnEmptyLadderGivesTheFallback) {
    // A station with no lists set, so each lookup has nothing to read and hands back what the
    // caller passed in, whatever the level.
    UpgradePointDisplay station;
    for (int level : {0, 1, -1}) {
        EXPECT_FLOAT_EQ(station.SpeedAt(level, 3.5f), 3.5f);
        EXPECT_EQ(station.PickupCountAt(level, 4), 4);
        EXPECT_EQ(station.AiStackAt(level, 1), 1);
    }
    station.AiStackByLevel = {6};  // a single entry: finished from the start, V[0] for good
    EXPECT_EQ(station.AiStackAt(0, 1), 6);
    EXPECT_EQ(station.AiStackAt(5, 1), 6);
}

TEST(UpgradePointDisplay, AnAbsentKeyIsLevelZero) {
    MemoryPrefs prefs;
    // The store is empty here, so a new game starts at the first entry of each ladder with nothing
    // having been written.
    EXPECT_EQ(UpgradePointDisplay::StoredLevel(prefs, keys::UpgradeAiStackCount), 0);
    prefs.SetInt(keys::UpgradeAiStackCount, 2);
    EXPECT_EQ(UpgradePointDisplay::StoredLevel(prefs, keys::UpgradeAiStackCount), 2);
}

}  // namespace
}  // namespace cs

namespace cs {
namespace {

using test::PlayerRig;

/// The player rig's station with its panel, three hire buttons, three inactive assistants and
/// both cash desks; the station's own buy zone is bought unless a test says otherwise.
struct StationRig : PlayerRig {
    PrefsStore& prefs = s.runtime().Prefs();
    GameObject& panel = s.Object("Panel").Inactive();
    // The purchase component shares the station's object. Being bought is set before Start, so
    // most tests can use the station without paying for it first.
    PurchasableItem& zone = s.Add<PurchasableItem>(stationObject, [](PurchasableItem& p) {
        p.price = 10;
        p.isPurchased = true;
    });
    BoxCollider& volume = s.Add<BoxCollider>(stationObject, [](BoxCollider& b) {
        b.isTrigger = true;
        b.size = {2, 2, 2};
        b.center = {0, 1, 0};
    });
    std::vector<Ref<AssistanDisplay>> assistants;
    std::vector<ShopDisplay*> desks;

    // The text goes in as the button's first child; Label relies on that place when it reads
    // Child(0).
    Button& MakeButton(const std::string& name) {
        GameObject& o = s.Object(name, &panel);
        s.Add<TextLabel>(s.Object("Label", &o));
        return s.Add<Button>(o);
    }
    static std::string Label(const Button* b) {
        return b->Object().Child(0)->Get<TextLabel>()->text;
    }

    // Runs after the base rig has built the station and fills in the links and prices before a
    // test calls Start, which reads them.
    StationRig() {
        station.ui = &panel;
        station.CasierPrice = 120;
        station.prices = {40, 60, 90};
        station.cashierButton = &MakeButton("Cashier");
        // Button, price and assistant share one index: button 1 costs prices[1] and hires
        // assistant 1. Keep the three lists in step.
        for (int i = 0; i < 3; ++i) {
            station.buttons.push_back(&MakeButton("Hire" + std::to_string(i)));
            GameObject& a = s.Object("Assistant" + std::to_string(i)).Tag("Assistant").Inactive();
            assistants.push_back(&s.Add<AssistanDisplay>(a));
        }
        station.UpgradeAssistanSpeedButton = &MakeButton("Speed");
        station.UpgradePickupCountButton = &MakeButton("Pickup");
        station.UpgradeAiStackButton = &MakeButton("AiStack");
        for (int i = 0; i < 2; ++i) {
            GameObject& d = s.Object("Desk" + std::to_string(i));
            GameObject& cashier = s.Object("Cashier", &d).Inactive();
            desks.push_back(
                &s.Add<ShopDisplay>(d, [&](ShopDisplay& sd) { sd.cashierModel = &cashier; }));
        }
        // The station finds assistants and desks through the manager, so without these three
        // assignments a purchase would have nobody to act on.
        lm->AssistantsList = assistants;
        lm->shop = desks[0];
        lm->Shop2 = desks[1];
    }
    void PlayerTo(glm::vec3 p) { playerObject.SetPosition(p); }
};

TEST(UpgradeStation, WalkingOntoTheBoughtStationStopsThePlayerAndOpensThePanelUntilClosed) {
    StationRig r;
    r.zone.isPurchased = false;  // unbought: walking on does nothing
    r.s.Start();
    r.PlayerTo({-6, 0, -7});
    r.s.Frames(3);
    EXPECT_FALSE(r.panel.ActiveSelf());
    EXPECT_FALSE(r.player->isStopping);

    // The player has to step off first, since the panel opens on entry and standing there when the
    // zone is bought is not one.
    r.PlayerTo({0, 0, 0});
    r.s.Frames(3);
    r.zone.isPurchased = true;
    // Written after Start, so the labels and buttons checked below prove that opening the panel
    // reads the store again.
    r.prefs.SetInt(keys::AssistantUnlocked(1), 1);
    r.prefs.SetInt(keys::UpgradeSpeed, 1);
    r.PlayerTo({-6, 0, -7});
    r.s.Frames(3);
    ASSERT_TRUE(r.panel.ActiveSelf());
    EXPECT_TRUE(r.player->isStopping);
    EXPECT_EQ(StationRig::Label(r.station.cashierButton), "120$");
    EXPECT_EQ(StationRig::Label(r.station.buttons[0]), "40$");
    EXPECT_EQ(StationRig::Label(r.station.buttons[1]), "60$") << "a hired one keeps its price";
    EXPECT_TRUE(r.station.buttons[0]->interactable);
    EXPECT_FALSE(r.station.buttons[1]->interactable);
    // The speed track is at level 1 and shows its second price. The other two have no stored level
    // and show their first.
    EXPECT_EQ(StationRig::Label(r.station.UpgradeAssistanSpeedButton), "200$");
    EXPECT_EQ(StationRig::Label(r.station.UpgradePickupCountButton), "50$");
    EXPECT_EQ(StationRig::Label(r.station.UpgradeAiStackButton), "70$");

    r.s.input().FeedPointerMove({474, 754});  // where the close control was pressed
    // The pointer position is taken in by a frame; closing before it ran would use the older
    // position.
    r.s.Frames(1);
    r.station.ClosePanel();
    EXPECT_FALSE(r.panel.ActiveSelf());
    EXPECT_FALSE(r.player->isStopping);
    EXPECT_EQ(r.player->firstMousePosition, glm::vec2(474, 754)) << "a fresh press point";
    EXPECT_EQ(r.player->deltaMousePosition, glm::vec2(0.0f)) << "no walk left over";
}

TEST(UpgradeStation, PurchasesGoThroughAtExactlyThePriceAndNeverTwice) {
    StationRig r;
    r.s.Start();
    // One below the price and then exactly the price: 39 must buy nothing and 40 must leave 0.
    r.lm->money = 39;
    r.station.BuyAi(0);
    EXPECT_EQ(r.lm->money, 39);
    EXPECT_FALSE(r.assistants[0]->Object().ActiveSelf());

    r.lm->money = 40;
    r.station.BuyAi(0);
    EXPECT_EQ(r.lm->money, 0);
    EXPECT_TRUE(r.assistants[0]->Object().ActiveSelf());
    EXPECT_EQ(r.prefs.GetInt(keys::AssistantUnlocked(0)), 1);
    EXPECT_FALSE(r.station.buttons[0]->interactable);
    EXPECT_TRUE(r.station.buttons[1]->interactable);
    EXPECT_FALSE(r.assistants[1]->Object().ActiveSelf());

    r.lm->money = 500;
    r.station.BuyAi(0);  // hired already
    // Three assistants have indices 0 to 2, so 3 and −1 are just outside on either side. With 500
    // in the wallet, a refusal cannot be due to lack of money.
    r.station.BuyAi(3);  // no such assistant
    r.station.BuyAi(-1);
    EXPECT_EQ(r.lm->money, 500);

    r.station.BuyCashier();
    EXPECT_EQ(r.lm->money, 380);
    EXPECT_EQ(r.prefs.GetInt(keys::HaveCashier), 1);
    // One payment of 120 takes the wallet from 500 to 380 and staffs both desks, not one each.
    for (ShopDisplay* desk : r.desks) {
        EXPECT_TRUE(desk->isHaveCashier);
        EXPECT_TRUE(desk->cashierModel->ActiveSelf());
    }
    EXPECT_FALSE(r.station.cashierButton->interactable);
    r.station.BuyCashier();
    EXPECT_EQ(r.lm->money, 380);
}

TEST(UpgradeStation, ATrackClimbsToMaxWithoutChargingItsLastPriceAndAppliesEachStep) {
    StationRig r;
    r.s.Start();
    ASSERT_FLOAT_EQ(r.player->walkSpeed, 4.0f);
    // The first step costs 100 and leaves 199, one short of the second price, so the next call
    // tests the refusal at its edge.
    r.lm->money = 299;
    r.station.UpgradeAssistanSpeed();
    EXPECT_EQ(r.lm->money, 199);
    EXPECT_FLOAT_EQ(r.player->walkSpeed, 5.0f);
    EXPECT_EQ(StationRig::Label(r.station.UpgradeAssistanSpeedButton), "200$");
    EXPECT_TRUE(r.station.UpgradeAssistanSpeedButton->interactable);

    r.station.UpgradeAssistanSpeed();  // 199 < 200: nothing
    EXPECT_EQ(r.lm->money, 199);
    r.lm->money = 200;
    r.station.UpgradeAssistanSpeed();
    EXPECT_EQ(r.lm->money, 0);
    EXPECT_FLOAT_EQ(r.player->walkSpeed, 6.5f);
    // Three prices give levels 0, 1 and 2. Level 2 is the end of the ladder, reached by paying 100
    // and 200.
    EXPECT_EQ(r.prefs.GetInt(keys::UpgradeSpeed), 2);
    EXPECT_EQ(StationRig::Label(r.station.UpgradeAssistanSpeedButton), "Max");
    EXPECT_FALSE(r.station.UpgradeAssistanSpeedButton->interactable);

    r.lm->money = 1000;
    r.station.UpgradeAssistanSpeed();  // the 300 is never charged
    EXPECT_EQ(r.lm->money, 1000);
    EXPECT_EQ(r.prefs.GetInt(keys::UpgradeSpeed), 2);

    // Each track has its own level and price list: speed is finished, yet the pickup step still
    // sells for its first price of 50.
    r.station.UpgradePickupCount();
    EXPECT_EQ(r.player->pickupLimit, 3);
    EXPECT_EQ(r.lm->money, 950);
}

TEST(UpgradeStation, TheCapacityStepReachesEveryListedAssistantHiredOrNot) {
    StationRig r;
    // Has to be stored before Start, because the saved hires are brought back when the station
    // activates.
    r.prefs.SetInt(keys::AssistantUnlocked(2), 1);  // hired in an earlier run
    r.zone.isPurchased = false;  // the station's own purchase does not matter for that
    r.s.Start();
    EXPECT_TRUE(r.assistants[2]->Object().ActiveSelf()) << "re-hired on the station's activation";
    EXPECT_FALSE(r.assistants[0]->Object().ActiveSelf());
    EXPECT_EQ(r.assistants[2]->pickupLimit, 1);

    r.lm->money = 70;
    r.station.UpgradeAiStack();
    EXPECT_EQ(r.lm->money, 0);
    // Assistants 0 and 1 are still inactive, so the step has to go through the manager's list and
    // not just through those at work.
    for (const AssistanDisplay* a : r.assistants) EXPECT_EQ(a->pickupLimit, 2);
    EXPECT_EQ(StationRig::Label(r.station.UpgradeAiStackButton), "Max");
}

TEST(UpgradeStation, AStoredLevelPastTheLadderShowsMaxAndSellsNothing) {
    StationRig r;
    r.prefs.SetInt(keys::UpgradePickupCount, 9);
    r.s.Start();
    // Called directly to fill in the labels, as nobody walks onto the station in this test.
    r.station.UpdateUpgradePanel();
    EXPECT_EQ(StationRig::Label(r.station.UpgradePickupCountButton), "Max");
    r.lm->money = 1000;
    r.station.UpgradePickupCount();
    EXPECT_EQ(r.lm->money, 1000);
    // The level is limited only when it is read. The stored 9 is left as it is, neither lowered to
    // the end of the ladder nor raised by the refused purchase.
    EXPECT_EQ(r.prefs.GetInt(keys::UpgradePickupCount), 9);
}

}  // namespace
}  // namespace cs
