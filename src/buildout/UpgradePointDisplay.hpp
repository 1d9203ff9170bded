#pragma once
#include <string_view>
#include <vector>

#include "platform/scene/Component.hpp"
#include "platform/scene/Ref.hpp"

namespace cs {

class PrefsStore;
class Button;

/// The upgrade station, on the same object as the buy zone that sells it. Once bought, walking
/// onto it stops the player and opens a panel that hires the cashier and the assistants and
/// sells steps of the three upgrade tracks (walking speed, player book capacity, assistant book
/// capacity). The tracks' ladders live here; the stored level of a track picks the value in force.
class UpgradePointDisplay : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    // Panel, authored. Each button shows its price on the label of its first child.
    int CasierPrice = 0;
    std::vector<int> prices;  // assistant i's price; prices and AssistantsList cover buttons
    Ref<GameObject> ui;
    Ref<Button> cashierButton;
    std::vector<Ref<Button>> buttons;  // button i hires assistant i
    Ref<Button> UpgradePickupCountButton;
    Ref<Button> UpgradeAssistanSpeedButton;
    Ref<Button> UpgradeAiStackButton;

    // Track ladders, authored: price i takes level i to i + 1; value i is in force at level i.
    std::vector<int> SpeedUpgradePrice;
    std::vector<float> SpeedByLevel;
    std::vector<int> pickupCountUpgradePrice;
    std::vector<int> pickupCountLevel;
    std::vector<int> AiStackUpgradePrice;
    std::vector<int> AiStackByLevel;

    /// Stored level of a track (0 when the key is absent).
    static int StoredLevel(const PrefsStore& prefs, std::string_view key);
    /// Highest level a track with these prices can store: prices.size() − 1, or 0 without prices.
    static int LevelBound(const std::vector<int>& prices);
    /// Value in force at `level` on the track priced by `prices`. A level past the track's bound
    /// (a damaged save) reads the bound's entry, a negative one entry 0; an empty value list
    /// gives `fallback`.
    static float ValueAt(const std::vector<float>& values, const std::vector<int>& prices,
                         int level, float fallback);
    static int ValueAt(const std::vector<int>& values, const std::vector<int>& prices, int level,
                       int fallback);

    float SpeedAt(int level, float fallback) const {
        return ValueAt(SpeedByLevel, SpeedUpgradePrice, level, fallback);
    }
    int PickupCountAt(int level, int fallback) const {
        return ValueAt(pickupCountLevel, pickupCountUpgradePrice, level, fallback);
    }
    int AiStackAt(int level, int fallback) const {
        return ValueAt(AiStackByLevel, AiStackUpgradePrice, level, fallback);
    }

    // --- Panel -------------------------------------------------------------------------------
    /// Cashier and assistant buttons: prices, and hired ones made non-interactable.
    void UpdateUi();
    /// Track buttons: the next step's price, or "Max" on a finished track.
    void UpdateUpgradePanel();
    /// The close control: hides the panel and lets the player steer from a fresh press point.
    void ClosePanel();

    // --- Purchases (button operations) -------------------------------------------------------
    void BuyCashier();
    void BuyAi(int index);
    void UpgradeAssistanSpeed();  // the player's walking speed, despite the name
    void UpgradePickupCount();
    void UpgradeAiStack();

    void OnActivate() override;
    void OnTriggerEnter(Collider& other) override;

private:
    /// "AssistantUnlocked<i>", spelt once per index and kept: the panel reads it at every visit.
    const std::string& HireKey(std::size_t i);
    std::vector<std::string> hireKeys_;

    struct Track {
        const std::vector<int>& prices;
        std::string_view key;
        Button* button;
    };
    Track SpeedTrack();
    Track PickupTrack();
    Track AiStackTrack();
    void ShowTrack(const Track& track);
    /// Sells one step of `track`; the new level, or -1 when nothing was bought.
    int BuyStep(const Track& track);
    bool Bought() const;
};

}  // namespace cs
