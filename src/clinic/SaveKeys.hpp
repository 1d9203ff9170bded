#pragma once
#include <string>
#include <string_view>

namespace cs::keys {

// Every key of the saved progress, in one place.
inline constexpr std::string_view Money = "Money";
inline constexpr std::string_view Level = "Level";
inline constexpr std::string_view TutorialCompleted = "TutorialCompleted";
inline constexpr std::string_view TutorialStep = "TutorialStep";
// The guided arrow's progress, so a player who quits mid-tutorial goes on where they left.
inline constexpr std::string_view TutorialIndexOfNext = "TutorialIndexOfNext";
inline constexpr std::string_view TutorialPurchasedCount = "TutorialPurchasedCount";
inline constexpr std::string_view UnlockedCount = "UnlockedCount";
inline constexpr std::string_view PlayerX = "playerX";
inline constexpr std::string_view PlayerZ = "playerZ";
inline constexpr std::string_view HaveCashier = "HaveCashier";
inline constexpr std::string_view UpgradeSpeed = "UpgradeSpeed";
inline constexpr std::string_view UpgradePickupCount = "UpgradePickupCount";
inline constexpr std::string_view UpgradeAiStackCount = "UpgradeAiStackCount";
// Sound settings: volumes in [0, 1], mute 1 or 0.
inline constexpr std::string_view MusicVolume = "MusicVolume";
inline constexpr std::string_view EffectsVolume = "EffectsVolume";
inline constexpr std::string_view SoundMuted = "SoundMuted";
// Settings panel: 1 switches haptics off; 1 holds the frame rate at 30 (battery saver).
inline constexpr std::string_view HapticsOff = "HapticsOff";
inline constexpr std::string_view BatterySaver = "BatterySaver";

/// "StartingMoneyCollected" followed by the pickup's sibling index under the starting money:
/// 1 once that starting pickup has paid, so it pays once ever.
inline std::string StartingMoneyCollected(int index) {
    return "StartingMoneyCollected" + std::to_string(index);
}

/// "AssistantUnlocked" followed by the assistant's index.
inline std::string AssistantUnlocked(int index) {
    return "AssistantUnlocked" + std::to_string(index);
}

/// A buy zone's identity: a room-opening zone is its name and sibling index ("Room24"); any
/// other zone is its room index, ".room", its name and sibling index ("1.roomCouch2").
inline std::string RoomZoneIdentity(std::string_view name, int siblingIndex) {
    return std::string(name) + std::to_string(siblingIndex);
}
inline std::string ZoneIdentity(int roomIndex, std::string_view name, int siblingIndex) {
    return std::to_string(roomIndex) + ".room" + std::string(name) + std::to_string(siblingIndex);
}
inline std::string ZoneBasePrice(std::string_view identity) {
    return std::string(identity) + "basePrice";
}
inline std::string ZoneLevel(std::string_view identity) {
    return std::string(identity) + "level";
}
inline std::string ZonePrice(std::string_view identity) {
    return std::string(identity) + "/price";
}
inline std::string ZoneIsPurchased(std::string_view identity) {
    return std::string(identity) + "/isPurchased";
}

}  // namespace cs::keys
