#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/scene/Component.hpp"
#include "platform/scene/Id.hpp"
#include "platform/scene/Ref.hpp"
#include "platform/scene/Template.hpp"
#include "platform/services/Audio.hpp"

namespace cs {

class Camera;
class FadingGroup;
class ParticleEffect;
class PurchasableItem;
class RectTransform;
class TextLabel;

/// What a gain or a purchase looks, sounds and feels like; none of it touches the economy.
/// A gain floats "+N$" where the money was collected and sends a bill to the wallet, whose
/// counter then counts up to the balance; a purchase bursts, sounds and pulses once; a room
/// opening punches the camera; the cheapest pad the wallet covers pulses; a full book stack
/// shows its sign. Floating texts, bills and bursts come from pools filled once, so steady play
/// allocates nothing here.
class RewardFeedback : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    static RewardFeedback* instance;
    static constexpr std::size_t kPoolSize = 8;
    static constexpr std::size_t kBurstPoolSize = 3;

    // --- Authored ----------------------------------------------------------------------------
    Template floatingText;          // world-space canvas; its TextLabel gets "+N$"
    Template flyingBill;            // screen-space image, flown over billLayer
    Template purchaseBurst;         // a ParticleEffect that does not play on activation
    Ref<GameObject> billLayer;      // full-screen rect of the HUD canvas
    Ref<GameObject> walletTarget;   // where bills land (the wallet's icon)
    Ref<GameObject> fullStackSign;  // over the player: shown while no book fits
    float floatSeconds = 0.9f;      // a "+N$" rises and fades over this
    float floatRise = 1.0f;         // metres
    float billSeconds = 0.55f;      // flight to the wallet
    float countSeconds = 0.35f;     // the counter's climb once a bill lands
    float punchSeconds = 0.35f;     // camera punch on a room opening
    float punchZoom = 0.08f;        // share of the field of view taken at the punch's peak
    float highlightScale = 0.12f;   // the affordable pad's pulse, share of its size
    float highlightPeriod = 0.9f;   // seconds

    // --- Calls from the game -----------------------------------------------------------------
    /// A gain of `amount` collected at `where` (world), or at the wallet when null.
    void MoneyGained(int amount, const glm::vec3* where);
    /// A purchase at `where`: burst, `sound` and one haptic pulse. Without a RewardFeedback in
    /// the scene the sound and the pulse still come.
    static void Celebrate(World& world, glm::vec3 where, Sound sound);
    void CameraPunch();

    /// What the wallet's counter shows now (it trails the balance while bills fly).
    int ShownMoney() const { return static_cast<int>(shown_); }
    /// Pooled "+N$" texts and bills shown since start.
    std::uint64_t GainsShown() const { return gainsShown_; }
    /// The pad now pulsing as the cheapest the wallet covers, or null.
    const PurchasableItem* Highlighted() const;

    void OnCreate() override;
    void OnFrame() override;
    void OnLateFrame() override;
    ~RewardFeedback() override;

private:
    struct Float {
        GameObject* object = nullptr;
        TextLabel* label = nullptr;
        FadingGroup* fade = nullptr;
        glm::vec3 origin{0.0f};
        float age = -1.0f;  // < 0: free
    };
    struct Bill {
        GameObject* object = nullptr;
        RectTransform* rect = nullptr;
        glm::vec2 from{0.0f}, to{0.0f};  // billLayer units
        float age = -1.0f;
        int amount = 0;
    };
    void FillPools();
    void ShowFloat(int amount, glm::vec3 where);
    bool SendBill(int amount, glm::vec3 where, bool fromWorld);
    void Burst(glm::vec3 where);
    void StepFloats(float dt);
    void StepBills(float dt);
    void StepCounter(float dt);
    void StepHighlight(float dt);
    void StepPunch(float dt);
    void ShowFullStack();
    /// The wallet target's centre in billLayer units; false without a layout for it.
    bool WalletPoint(glm::vec2& out);
    float LayerUnit() const;

    bool filled_ = false;
    std::array<Float, kPoolSize> floats_{};
    std::array<Bill, kPoolSize> bills_{};
    std::array<ParticleEffect*, kBurstPoolSize> bursts_{};
    std::vector<Ref<PurchasableItem>> zones_;  // authored: gathered once
    double shown_ = 0.0;
    double countRate_ = 0.0;  // money per second while climbing
    std::int64_t inFlight_ = 0;
    bool shownSet_ = false;
    int shownText_ = -1;
    std::string writtenText_;  // MoneyText(shownText_), as the label read when last looked at
    std::uint64_t gainsShown_ = 0;
    glm::vec2 walletScreen_{0.0f}, walletFor_{-1.0f};
    Ref<PurchasableItem> highlighted_;
    glm::vec3 highlightBase_{1.0f};
    float highlightClock_ = 0.0f;
    ObjectId punchCamera_;
    float punchBaseFov_ = 0.0f;
    float punchAge_ = -1.0f;
};

}  // namespace cs
