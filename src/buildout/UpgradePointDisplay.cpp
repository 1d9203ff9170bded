/*
 * Runs the upgrade station, whose panel sells a cashier, assistants and three levelled tracks.
 * When the player enters the volume of a bought station, the labels are refreshed from the save
 * and the player is stopped until ClosePanel hands input back. Each purchase checks the save and
 * the wallet, charges, stores the result and redraws its part of the panel. The saved hire flags
 * and track levels are the shared state: activation brings hired assistants back from them, and
 * both panel and purchases read them afresh.
 */
#include "buildout/UpgradePointDisplay.hpp"

#include <algorithm>

#include "buildout/PurchasableItem.hpp"
#include "clinic/LevelManager.hpp"
#include "clinic/RewardFeedback.hpp"
#include "clinic/SaveKeys.hpp"
#include "data/ContentRules.hpp"
#include "patients/ShopDisplay.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/prefs/PrefsStore.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/Audio.hpp"
#include "platform/ui/UiElements.hpp"
#include "therapists/AssistanDisplay.hpp"
#include "therapists/PlayerDisplay.hpp"

namespace cs {

namespace {

// Shared body of the two ValueAt overloads. The index is limited by the prices as well as the
// values, because the prices alone decide how many levels exist.
template <class T>
T Lookup(const std::vector<T>& values, const std::vector<int>& prices, int level, T fallback) {
    // Must come before the limits are worked out: with no values the upper limit would be -1,
    // below the lower limit of 0, which std::clamp does not allow.
    if (values.empty()) return fallback;
    // The station never stores a level past the track's end, but a damaged save can. A value
    // list shorter than the prices is an authoring error; stay inside it all the same.
    const int last =
        std::min(UpgradePointDisplay::LevelBound(prices), static_cast<int>(values.size()) - 1);
    // With prices {10, 20, 30} and four values, last is min(2, 3) = 2, so a level of 7 reads
    // values[2] and a level of -1 reads values[0].
    return values[static_cast<std::size_t>(std::clamp(level, 0, last))];
}

}  // namespace

// The highest level a track can reach. The last price stands for the finished level, so three
// prices give levels 0 to 2 and two purchases. An empty list gives 0, the same as a list of one:
// nothing to buy.
int UpgradePointDisplay::LevelBound(const std::vector<int>& prices) {
    return prices.empty() ? 0 : static_cast<int>(prices.size()) - 1;
}

// Returns the saved number as it is, without limiting it to a track; ValueAt does the limiting
// when the level is used as an index.
int UpgradePointDisplay::StoredLevel(const PrefsStore& prefs, std::string_view key) {
    return prefs.GetInt(key);
}

float UpgradePointDisplay::ValueAt(const std::vector<float>& values, const std::vector<int>& prices,
                                   int level, float fallback) {
    return Lookup(values, prices, level, fallback);
}

int UpgradePointDisplay::ValueAt(const std::vector<int>& values, const std::vector<int>& prices,
                                 int level, int fallback) {
    return Lookup(values, prices, level, fallback);
}

// --- Panel -----------------------------------------------------------------------------------

namespace {

// Takes the place of the price once a track has no further level to buy.
constexpr std::string_view kMax = "Max";

// The label must sit on the button's first child. A missing button, child or label is passed over
// silently, so callers need no checks of their own.
void SetLabel(Button* button, const std::string& text) {
    if (!button) return;
    GameObject* first = button->Object().Child(0);
    if (TextLabel* label = first ? first->Get<TextLabel>() : nullptr) label->text = text;
}

PrefsStore& Prefs(const Component& c) {
    return c.GetWorld().Service<PrefsStore>();
}

}  // namespace

// Reads the zone's flag at each call instead of keeping a copy, so a zone paid off during play
// opens the station at the player's next entry.
bool UpgradePointDisplay::Bought() const {
    // A station without a zone of its own stands open.
    const PurchasableItem* zone = Object().Get<PurchasableItem>();
    return !zone || zone->isPurchased;
}

// Save key of hire button i, built on first use and then kept. With three buttons, asking for key
// 0 builds keys 0 to 2, and later calls within that range add nothing. An index past the buttons
// may grow the vector and so invalidate references handed out earlier.
const std::string& UpgradePointDisplay::HireKey(std::size_t i) {
    // Every button's at once, so a key handed out stays put while the panel reads the others.
    const std::size_t n = std::max(i + 1, buttons.size());
    // Reserving the full count up front keeps the loop below from reallocating on its way to n.
    hireKeys_.reserve(n);
    while (hireKeys_.size() < n)
        hireKeys_.push_back(keys::AssistantUnlocked(static_cast<int>(hireKeys_.size())));
    return hireKeys_[i];
}

void UpgradePointDisplay::OnActivate() {
    // Hired assistants come back at every start, whether or not the station itself is bought.
    LevelManager* lm = LevelManager::instance;
    // Without a level there is no staff list to wake, and no other setup is done here.
    if (!lm) return;
    const PrefsStore& prefs = Prefs(*this);
    // Button i, price i, hire key i and assistant i belong together by index alone, so reordering
    // one list changes who is hired. The loop ends at the shorter list: three buttons and two
    // assistants restore indexes 0 and 1 at most.
    for (std::size_t i = 0; i < buttons.size() && i < lm->AssistantsList.size(); ++i)
        if (prefs.GetInt(HireKey(i)) == 1 && lm->AssistantsList[i])
            lm->AssistantsList[i]->Object().SetActive(true);
}

void UpgradePointDisplay::OnTriggerEnter(Collider& other) {
    if (other.Tag() != "Player" || !Bought()) return;
    // Hire and cashier labels are brought up to date before the panel is shown; the three tracks
    // follow below, within the same call.
    UpdateUi();
    if (ui) ui->SetActive(true);
    if (LevelManager::instance && LevelManager::instance->player)
        LevelManager::instance->player->Stop();
    UpdateUpgradePanel();
}

// Counterpart of OnTriggerEnter: whatever closes the panel has to come through here, or the player
// stays without the ResetInput that follows Stop.
void UpgradePointDisplay::ClosePanel() {
    if (ui) ui->SetActive(false);
    if (LevelManager::instance && LevelManager::instance->player)
        LevelManager::instance->player->ResetInput();
}

void UpgradePointDisplay::UpdateUi() {
    const PrefsStore& prefs = Prefs(*this);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        Button* button = buttons[i];
        // An empty slot is skipped but keeps its index, so the buttons after it still match their
        // prices and assistants.
        if (!button) continue;
        // Never made interactable again, and affordability does not grey a button out.
        if (prefs.GetInt(HireKey(i)) == 1) button->interactable = false;
        // A button without a price keeps the text it already has. A hired assistant's button still
        // shows its price and is merely not interactable.
        if (i < prices.size()) SetLabel(button, MoneyText(prices[i]));
    }
    SetLabel(cashierButton, MoneyText(CasierPrice));
    if (cashierButton && prefs.GetInt(keys::HaveCashier) == 1) cashierButton->interactable = false;
}

// Despite the button's name, the level bought on this track sets the player's own walking speed;
// see UpgradeAssistanSpeed.
UpgradePointDisplay::Track UpgradePointDisplay::SpeedTrack() {
    return {SpeedUpgradePrice, keys::UpgradeSpeed, UpgradeAssistanSpeedButton};
}
UpgradePointDisplay::Track UpgradePointDisplay::PickupTrack() {
    return {pickupCountUpgradePrice, keys::UpgradePickupCount, UpgradePickupCountButton};
}
// The level bought here goes to the assistants' pickupLimit, whereas PickupTrack's goes to the
// player's.
UpgradePointDisplay::Track UpgradePointDisplay::AiStackTrack() {
    return {AiStackUpgradePrice, keys::UpgradeAiStackCount, UpgradeAiStackButton};
}

// Draws one track from its stored level: the price of the next step, or the finished mark. It only
// ever disables the button, which suits levels that only rise.
void UpgradePointDisplay::ShowTrack(const Track& track) {
    // A damaged save may hold a level past the ladder: read it as the last level.
    const int last = LevelBound(track.prices);
    const int level = std::clamp(Prefs(*this).GetInt(track.key), 0, last);
    if (!track.prices.empty())
        SetLabel(track.button, MoneyText(track.prices[static_cast<std::size_t>(level)]));
    // Overwrites the price just written for the last level, since that price is never charged. A
    // track without prices has last 0 and level 0, so it also shows as finished.
    if (level >= last) {
        if (track.button) track.button->interactable = false;
        SetLabel(track.button, std::string(kMax));
    }
}

void UpgradePointDisplay::UpdateUpgradePanel() {
    ShowTrack(SpeedTrack());
    ShowTrack(PickupTrack());
    ShowTrack(AiStackTrack());
}

// --- Purchases -------------------------------------------------------------------------------

void UpgradePointDisplay::BuyCashier() {
    LevelManager* lm = LevelManager::instance;
    PrefsStore& prefs = Prefs(*this);
    // Hired once for good: a second press must not charge again.
    if (lm && prefs.GetInt(keys::HaveCashier) != 1 && lm->money >= CasierPrice) {
        // The wallet was compared with this same price just above, so a price equal to the money
        // held is accepted and leaves 0.
        lm->ChangeMoney(-CasierPrice);
        RewardFeedback::Celebrate(GetWorld(), Object().Position(), Sound::Purchase);
        prefs.SetInt(keys::HaveCashier, 1);
        // Both desks, also one whose room is not open yet.
        for (ShopDisplay* desk : {lm->shop, lm->Shop2}) {
            if (!desk) continue;
            desk->isHaveCashier = true;
            if (desk->cashierModel) desk->cashierModel->SetActive(true);
        }
    }
    // Runs after a refused press too, which does no harm: it only redraws from the save.
    UpdateUi();
}

// Hires assistant `index`. Everything that can refuse the hire is tested before the money is
// taken, so a refused press changes neither wallet nor save.
void UpgradePointDisplay::BuyAi(int index) {
    LevelManager* lm = LevelManager::instance;
    if (!lm || index < 0) return;
    const auto i = static_cast<std::size_t>(index);
    // An index needs both a price and an existing assistant; otherwise the player would pay for
    // nobody.
    if (i >= prices.size() || i >= lm->AssistantsList.size() || !lm->AssistantsList[i]) return;
    PrefsStore& prefs = Prefs(*this);
    const std::string& key = HireKey(i);
    if (prefs.GetInt(key) == 1) return;  // already on the staff: no second charge
    if (lm->money < prices[i]) return;
    lm->ChangeMoney(-prices[i]);
    RewardFeedback::Celebrate(GetWorld(), Object().Position(), Sound::Purchase);
    lm->AssistantsList[i]->Object().SetActive(true);  // reads the assistant-capacity level
    // This flag is what OnActivate looks for at the next start and what blocks a second charge.
    prefs.SetInt(key, 1);
    UpdateUi();
}

// Sells one level of a track and returns the new level, or -1 when nothing was sold. Callers apply
// the effect only for a result of 0 or more, so -1 has to stay outside the range of levels.
int UpgradePointDisplay::BuyStep(const Track& track) {
    LevelManager* lm = LevelManager::instance;
    if (!lm || track.prices.empty()) return -1;
    PrefsStore& prefs = Prefs(*this);
    const int last = LevelBound(track.prices);
    // A stored level outside the track is pulled in before it is used as an index. With prices
    // {10, 20, 30}, a saved -3 counts as level 0: 10 is charged and level 1 is stored.
    const int level = std::clamp(prefs.GetInt(track.key), 0, last);
    if (level >= last) {  // finished: the last price is never charged
        // Redrawn even though nothing was sold, so the button ends up disabled and marked as
        // finished.
        ShowTrack(track);
        return -1;
    }
    const int price = track.prices[static_cast<std::size_t>(level)];
    if (lm->money < price) return -1;
    lm->ChangeMoney(-price);
    RewardFeedback::Celebrate(GetWorld(), Object().Position(), Sound::Purchase);
    // Since level is below last here, the stored value is at most last.
    prefs.SetInt(track.key, level + 1);
    ShowTrack(track);
    return level + 1;
}

void UpgradePointDisplay::UpgradeAssistanSpeed() {
    const int level = BuyStep(SpeedTrack());
    PlayerDisplay* player = LevelManager::instance ? LevelManager::instance->player : nullptr;
    // The speed changes only after a paid step, and at once, without waiting for a new activation.
    if (level >= 0 && player) player->walkSpeed = SpeedAt(level, player->walkSpeed);
}

void UpgradePointDisplay::UpgradePickupCount() {
    const int level = BuyStep(PickupTrack());
    PlayerDisplay* player = LevelManager::instance ? LevelManager::instance->player : nullptr;
    if (level >= 0 && player) player->pickupLimit = PickupCountAt(level, player->pickupLimit);
}

void UpgradePointDisplay::UpgradeAiStack() {
    const int level = BuyStep(AiStackTrack());
    // Also guards the loop below: BuyStep returns a level only when the LevelManager exists, so
    // the instance is used there without a check.
    if (level < 0) return;
    // Every listed assistant, hired or not: one hired later reads the stored level anyway.
    for (AssistanDisplay* assistant : LevelManager::instance->AssistantsList)
        if (assistant) assistant->pickupLimit = AiStackAt(level, assistant->pickupLimit);
}

const ComponentType& UpgradePointDisplay::StaticType() {
    // Built once, on the first call, and returned by reference afterwards; RegisterBuildoutTypes
    // passes this same object to the registry.
    static const ComponentType type = DescribeComponent<UpgradePointDisplay>(
        "UpgradePointDisplay",
        {Field<&UpgradePointDisplay::SpeedUpgradePrice>("SpeedUpgradePrice"),
         Field<&UpgradePointDisplay::SpeedByLevel>("SpeedByLevel"),
         Field<&UpgradePointDisplay::pickupCountUpgradePrice>("pickupCountUpgradePrice"),
         Field<&UpgradePointDisplay::pickupCountLevel>("pickupCountLevel"),
         Field<&UpgradePointDisplay::AiStackUpgradePrice>("AiStackUpgradePrice"),
         Field<&UpgradePointDisplay::AiStackByLevel>("AiStackByLevel"),
         Field<&UpgradePointDisplay::CasierPrice>("CasierPrice"),
         Field<&UpgradePointDisplay::prices>("prices"), Field<&UpgradePointDisplay::ui>("ui"),
         Field<&UpgradePointDisplay::cashierButton>("cashierButton"),
         Field<&UpgradePointDisplay::buttons>("buttons"),
         Field<&UpgradePointDisplay::UpgradePickupCountButton>("UpgradePickupCountButton"),
         Field<&UpgradePointDisplay::UpgradeAssistanSpeedButton>("UpgradeAssistanSpeedButton"),
         Field<&UpgradePointDisplay::UpgradeAiStackButton>("UpgradeAiStackButton")},
        {Operation<&UpgradePointDisplay::BuyCashier>("BuyCashier"),
         Operation<&UpgradePointDisplay::BuyAi>("BuyAi"),
         Operation<&UpgradePointDisplay::UpgradeAssistanSpeed>("UpgradeAssistanSpeed"),
         Operation<&UpgradePointDisplay::UpgradePickupCount>("UpgradePickupCount"),
         Operation<&UpgradePointDisplay::UpgradeAiStack>("UpgradeAiStack"),
         Operation<&UpgradePointDisplay::UpdateUi>("UpdateUi"),
         Operation<&UpgradePointDisplay::UpdateUpgradePanel>("UpdateUpgradePanel"),
         Operation<&UpgradePointDisplay::ClosePanel>("ClosePanel")});
    return type;
}

namespace {
// A stored level L is charged P[L] and indexes V[L], so V needs a value for every price, and
// V[0] is a new game's value even when the track has no prices.
void CheckTrack(const std::vector<int>& prices, std::size_t values, std::string_view priceField,
                std::string_view valueField, const RuleCheck& check) {
    // Each bad price is reported under its own index, such as "SpeedUpgradePrice/1", and the loop
    // goes on to the others. A price of 0 would give a level away, and a negative one would pay
    // the player.
    for (std::size_t i = 0; i < prices.size(); ++i)
        if (prices[i] < 1)
            check.Fail(std::string(priceField) + "/" + std::to_string(i), "a price of at least 1",
                       std::to_string(prices[i]));
    const std::size_t needed = std::max<std::size_t>(prices.size(), 1);
    // Extra values pass. With three prices and five values, the last two are never reached,
    // because ValueAt stops at index 2.
    if (values < needed)
        check.Fail(valueField,
                   "at least as many values as " + std::string(priceField) + " has prices (" +
                       std::to_string(needed) + ")",
                   std::to_string(values) + (values == 1 ? " value" : " values"));
}

// Checks the hire prices, then each track's lengths and prices, then the values themselves. The
// speed test is written as "not above 0" so that a NaN fails it as well.
void CheckUpgrades(const UpgradePointDisplay& u, const RuleCheck& check) {
    // Extra prices are allowed; a missing one would leave a button that BuyAi refuses.
    check.Require(u.prices.size() >= u.buttons.size(), "prices",
                  "a price for each of the " + std::to_string(u.buttons.size()) + " hire buttons");
    // BuyAi subtracts these prices from the wallet directly, so they follow the same minimum as
    // the track prices.
    for (std::size_t i = 0; i < u.prices.size(); ++i)
        if (u.prices[i] < 1)
            check.Fail("prices/" + std::to_string(i), "a price of at least 1",
                       std::to_string(u.prices[i]));
    CheckTrack(u.SpeedUpgradePrice, u.SpeedByLevel.size(), "SpeedUpgradePrice", "SpeedByLevel",
               check);
    CheckTrack(u.pickupCountUpgradePrice, u.pickupCountLevel.size(), "pickupCountUpgradePrice",
               "pickupCountLevel", check);
    CheckTrack(u.AiStackUpgradePrice, u.AiStackByLevel.size(), "AiStackUpgradePrice",
               "AiStackByLevel", check);
    // The values are a walking speed and two stack sizes: a level may not stop the player or
    // take every book away.
    for (std::size_t i = 0; i < u.SpeedByLevel.size(); ++i)
        if (!(u.SpeedByLevel[i] > 0.0f))
            check.Fail("SpeedByLevel/" + std::to_string(i), "a speed above 0",
                       check.Found("SpeedByLevel/" + std::to_string(i)));
    // Pointers to the lists, so both go through one loop without being copied.
    const std::pair<const std::vector<int>*, const char*> counts[] = {
        {&u.pickupCountLevel, "pickupCountLevel"}, {&u.AiStackByLevel, "AiStackByLevel"}};
    for (const auto& [list, field] : counts)
        for (std::size_t i = 0; i < list->size(); ++i)
            if ((*list)[i] < 1)
                check.Fail(std::string(field) + "/" + std::to_string(i),
                           "a book count of at least 1", std::to_string((*list)[i]));
}
// Constructed during static initialisation, so the check is handed over without a call from
// RegisterBuildoutTypes.
const RuleRegistration upgradeRules{&CheckUpgrades};
}  // namespace

}  // namespace cs
