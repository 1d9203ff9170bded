/*
 * Plays the feedback for money gained and items bought: rising figures, bills flying to the
 * wallet, a climbing counter, particle bursts, a camera zoom, a pulsing purchase pad and a
 * full-stack sign. A gain claims pooled slots and starts their clocks; the late frame then
 * advances them, and a negative age marks a slot, or the zoom, as idle. Floats, bills and the
 * counter are linked through inFlight_, the money still travelling, which the counter withholds
 * from the balance until the bill lands. The real balance lives in LevelManager and is only read
 * here. Pools are filled once, by whichever of a gain, a burst or a frame comes first.
 */
#include "clinic/RewardFeedback.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/common.hpp>
#include <glm/gtc/constants.hpp>

#include "buildout/PurchasableItem.hpp"
#include "clinic/LevelManager.hpp"
#include "platform/fx/ParticleEffect.hpp"
#include "platform/input/Input.hpp"
#include "platform/scene/CameraView.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/Renderables.hpp"
#include "platform/scene/SingleInstance.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/Haptics.hpp"
#include "platform/ui/UiElements.hpp"
#include "platform/ui/UiLayout.hpp"
#include "therapists/PlayerDisplay.hpp"

namespace cs {

RewardFeedback* RewardFeedback::instance = nullptr;

namespace {
constexpr float kFloatStartHeight = 1.0f;  // metres over the pickup
constexpr float kBillStartHeight = 0.4f;
// Scaled by 4e(1-e), which is 0 at both ends and 1 halfway, so a bill is lifted the full 90 units
// only at e = 0.5.
constexpr float kBillArc = 90.0f;  // canvas units the flight bows upwards

// Fast start, gentle stop: halfway through the time, 0.875 of the way is covered.
float EaseOutCubic(float t) {
    const float u = 1.0f - t;
    return 1.0f - u * u * u;
}
// Slow at both ends and symmetric about the middle: 0.25 gives 0.0625, 0.5 gives 0.5, 0.75 gives
// 0.9375.
float EaseInOutCubic(float t) {
    return t < 0.5f ? 4.0f * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 3.0f) * 0.5f;
}
}  // namespace

const ComponentType& RewardFeedback::StaticType() {
    using R = RewardFeedback;
    static const ComponentType type = DescribeComponent<R>(
        "RewardFeedback",
        {Field<&R::floatingText>("floatingText"), Field<&R::flyingBill>("flyingBill"),
         Field<&R::purchaseBurst>("purchaseBurst"), Field<&R::billLayer>("billLayer"),
         Field<&R::walletTarget>("walletTarget"), Field<&R::fullStackSign>("fullStackSign"),
         Field<&R::floatSeconds>("floatSeconds"), Field<&R::floatRise>("floatRise"),
         Field<&R::billSeconds>("billSeconds"), Field<&R::countSeconds>("countSeconds"),
         Field<&R::punchSeconds>("punchSeconds"), Field<&R::punchZoom>("punchZoom"),
         Field<&R::highlightScale>("highlightScale"),
         Field<&R::highlightPeriod>("highlightPeriod")},
        {Operation<&R::CameraPunch>("CameraPunch")});
    return type;
}

void RewardFeedback::OnCreate() {
    ClaimInstance(instance, *this);
}

RewardFeedback::~RewardFeedback() {
    ReleaseInstance(instance, *this);
}

// --- Pools -----------------------------------------------------------------------------------

void RewardFeedback::FillPools() {
    // Set before any work, so filling is tried once only. A missing template leaves its slots
    // null, which is why the users of each pool test for null.
    filled_ = true;
    World& world = GetWorld();
    for (Float& f : floats_) {
        if (!floatingText) break;
        f.object = &world.Instantiate(*floatingText.root);
        f.label = f.object->GetInChildren<TextLabel>();
        f.fade = f.object->Get<FadingGroup>();
        f.object->SetActive(false);
    }
    for (Bill& b : bills_) {
        if (!flyingBill || !billLayer) break;
        // Parented to billLayer, so the anchored positions set in StepBills are in that layer's
        // units.
        b.object = &world.Instantiate(*flyingBill.root, billLayer);
        b.rect = b.object->Get<RectTransform>();
        b.object->SetActive(false);
    }
    // A reference to the pointer, so that the assignment below lands in the pool itself.
    for (ParticleEffect*& p : bursts_) {
        if (!purchaseBurst) break;
        p = world.Instantiate(*purchaseBurst.root).Get<ParticleEffect>();
    }
    // The purchase zones are collected once, skipping templates. StepHighlight walks this list
    // instead of the whole world each frame.
    for (GameObject* o : world.AllObjects())
        if (PurchasableItem* zone = o->IsTemplate() ? nullptr : o->Get<PurchasableItem>())
            zones_.emplace_back(zone);
}

// --- Gains -----------------------------------------------------------------------------------

void RewardFeedback::MoneyGained(int amount, const glm::vec3* where) {
    // Spending needs no effect here: StepCounter drops the figure by itself.
    if (amount <= 0) return;
    if (!filled_) FillPools();
    ++gainsShown_;
    const glm::vec3 at = where ? *where : glm::vec3(0.0f);
    if (where) ShowFloat(amount, at);
    // Without a free bill (or a wallet to fly to) the counter climbs at once.
    if (SendBill(amount, at, where != nullptr)) return;
    // Enough speed to cover the amount in countSeconds: 50 over 0.5 s is 100 per second. Taking
    // the larger value keeps a small gain from slowing a climb already under way.
    countRate_ = std::max(countRate_, static_cast<double>(amount) / std::max(countSeconds, 1e-3f));
}

void RewardFeedback::ShowFloat(int amount, glm::vec3 where) {
    Float* slot = &floats_[0];
    for (Float& f : floats_) {
        if (f.age < 0.0f) {
            slot = &f;
            break;
        }
        if (f.age > slot->age) slot = &f;  // all busy: the oldest gives way
    }
    if (!slot->object || !slot->label) return;
    char text[24];
    std::snprintf(text, sizeof text, "+%d$", amount);
    slot->label->text.assign(text);  // within the string's own buffer: no allocation
    slot->origin = where;
    slot->age = 0.0f;
    slot->object->SetActive(true);
    // A zero step places, scales and fades the new figure before it can be drawn where the slot
    // was last used. Other floats do not age by it.
    StepFloats(0.0f);
}

// Returns false before claiming a slot or touching inFlight_, so the caller can let the counter
// climb directly instead.
bool RewardFeedback::SendBill(int amount, glm::vec3 where, bool fromWorld) {
    glm::vec2 to;
    if (!WalletPoint(to)) return false;
    Bill* slot = nullptr;
    for (Bill& b : bills_)
        if (b.object && b.rect && b.age < 0.0f) {
            slot = &b;
            break;
        }
    if (!slot) return false;
    // Default start, 120 units below the wallet, for gains without a place in the world or whose
    // place is outside the view's depth range.
    glm::vec2 from = to + glm::vec2(0.0f, -120.0f);
    const Input* input = GetWorld().TryService<Input>();
    if (fromWorld && input) {
        const CameraView view = CameraView::FromWorld(GetWorld(), input->ScreenSize());
        const glm::vec3 p = view.WorldToScreen(where + glm::vec3(0.0f, kBillStartHeight, 0.0f));
        if (p.z >= 0.0f && p.z <= 1.0f) from = glm::vec2(p) / LayerUnit();
    }
    slot->from = from;
    slot->to = to;
    slot->amount = amount;
    slot->age = 0.0f;
    // Withheld from the counter until landing: with money raised from 100 to 150 and a bill of 50
    // in the air, the target stays 100. StepBills must subtract the same amount exactly once.
    inFlight_ += amount;
    slot->object->SetActive(true);
    StepBills(0.0f);
    return true;
}

// Screen pixels per layer unit, from the nearest Canvas at or above billLayer. At a factor of 2,
// pixel 800 is unit 400. Callers divide by the result, hence the lower bound and the fallback of
// 1.
float RewardFeedback::LayerUnit() const {
    const Input* input = GetWorld().TryService<Input>();
    const Canvas* canvas = nullptr;
    for (const GameObject* o = billLayer; o && !canvas; o = o->Parent()) canvas = o->Get<Canvas>();
    if (!input || !canvas) return 1.0f;
    return std::max(UiLayout::ScaleFactor(*canvas, input->ScreenSize()), 1e-3f);
}

bool RewardFeedback::WalletPoint(glm::vec2& out) {
    const Input* input = GetWorld().TryService<Input>();
    if (!walletTarget || !billLayer || !input) return false;
    const glm::vec2 screen = input->ScreenSize();
    if (screen.x <= 0.0f || screen.y <= 0.0f) return false;
    // The layout is walked only when the screen changes: the wallet stays where it is.
    if (screen != walletFor_) {
        const std::vector<UiRect> rects = UiLayout::Compute(GetWorld(), screen);
        const UiRect* r = UiLayout::Find(rects, *walletTarget);
        if (!r) return false;
        walletScreen_ = r->Center();
        // Recorded only after the wallet was found, so a failed lookup is tried again on the next
        // call.
        walletFor_ = screen;
    }
    // The cache is in pixels; the conversion to layer units is made afresh on each call.
    out = walletScreen_ / LayerUnit();
    return true;
}

// --- Purchases -------------------------------------------------------------------------------

void RewardFeedback::Celebrate(World& world, glm::vec3 where, Sound sound) {
    world.Service<Audio>().Play(sound);
    world.Service<Haptics>().HeavyImpact();
    // Sound and haptics play regardless; the particles need an instance living in the same world,
    // since `where` is a position in that world.
    if (instance && &instance->GetWorld() == &world) instance->Burst(where);
}

void RewardFeedback::Burst(glm::vec3 where) {
    if (!filled_) FillPools();
    ParticleEffect* pick = nullptr;
    // An effect counts as idle only when it has stopped and its last particle is gone, so reuse
    // does not cut off a fading burst. With none idle, the first one is restarted.
    for (ParticleEffect* p : bursts_)
        if (p && !p->IsPlaying() && p->AliveCount() == 0) {
            pick = p;
            break;
        }
    if (!pick) pick = bursts_[0];
    if (!pick) return;
    pick->Stop();
    pick->Object().SetPosition(where + glm::vec3(0.0f, 0.3f, 0.0f));
    pick->Play();
}

void RewardFeedback::CameraPunch() {
    GameObject* cam = GetWorld().MainCamera();
    Camera* c = cam ? cam->Get<Camera>() : nullptr;
    if (!c) return;
    // A punch during a punch restarts it from the same resting view, never a narrower one.
    if (punchAge_ < 0.0f || cam->Id() != punchCamera_) punchBaseFov_ = c->fieldOfView;
    // Kept as an id, not a pointer: StepPunch looks the camera up each frame and ends the punch if
    // it is gone.
    punchCamera_ = cam->Id();
    punchAge_ = 0.0f;
}

const PurchasableItem* RewardFeedback::Highlighted() const {
    return highlighted_.Get();
}

// --- Each frame ------------------------------------------------------------------------------

void RewardFeedback::OnFrame() {
    // Needed even before the first gain, because StepHighlight reads the zones collected there.
    if (!filled_) FillPools();
    const float dt = GetWorld().GetTime().deltaTime;
    StepHighlight(dt);
    ShowFullStack();
}

void RewardFeedback::OnLateFrame() {
    // After the frame's routines and callbacks: the balance of this frame is final.
    const float dt = GetWorld().GetTime().deltaTime;
    StepFloats(dt);
    StepBills(dt);
    // Must follow StepBills, so that a bill landing this frame has already released its amount and
    // set the climbing speed.
    StepCounter(dt);
    StepPunch(dt);
    // The full stack's sign turns to the camera as balloons do, once the player has turned this
    // frame: upright on the player it is seen from above, and edge-on or mirrored as it turns.
    if (fullStackSign && fullStackSign->ActiveSelf())
        if (const GameObject* cam = GetWorld().MainCamera())
            fullStackSign->SetRotation(cam->Rotation());
}

void RewardFeedback::StepFloats(float dt) {
    const GameObject* cam = GetWorld().MainCamera();
    const float life = std::max(floatSeconds, 1e-3f);
    for (Float& f : floats_) {
        if (f.age < 0.0f || !f.object) continue;
        f.age += dt;
        const float t = f.age / life;
        if (t >= 1.0f) {
            // Back to idle, which makes the slot free for ShowFloat.
            f.age = -1.0f;
            f.object->SetActive(false);
            continue;
        }
        // It rises up the screen whatever the camera's pitch: along the view's up, from a
        // point over the pickup.
        const glm::vec3 up =
            cam ? cam->Rotation() * glm::vec3(0.0f, 1.0f, 0.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
        f.object->SetPosition(f.origin + glm::vec3(0.0f, kFloatStartHeight, 0.0f) +
                              up * (floatRise * EaseOutCubic(t)));
        if (cam) f.object->SetRotation(cam->Rotation());
        // A pop at the start, then a fade over the last 40 %.
        const float pop = t < 0.15f ? 0.6f + 0.6f * (t / 0.15f)
                                    : 1.2f - 0.2f * std::min(1.0f, (t - 0.15f) / 0.15f);
        f.object->SetLocalScale(glm::vec3(pop));
        // Opaque up to t = 0.6, then linear: at t = 0.8 alpha is 0.5.
        if (f.fade) f.fade->alpha = t < 0.6f ? 1.0f : 1.0f - (t - 0.6f) / 0.4f;
    }
}

void RewardFeedback::StepBills(float dt) {
    const float life = std::max(billSeconds, 1e-3f);
    for (Bill& b : bills_) {
        if (b.age < 0.0f || !b.object || !b.rect) continue;
        b.age += dt;
        const float t = std::min(b.age / life, 1.0f);
        const float e = EaseInOutCubic(t);
        glm::vec2 p = glm::mix(b.from, b.to, e);
        p.y += kBillArc * 4.0f * e * (1.0f - e);
        // Both anchors sit on the layer's zero corner, so anchoredPosition is an absolute point in
        // the layer, matching how `from` and `to` were computed.
        b.rect->anchorMin = glm::vec2(0.0f);
        b.rect->anchorMax = glm::vec2(0.0f);
        b.rect->anchoredPosition = p;
        // Lifted off bigger than the pickup's own mark, small as it drops into the wallet.
        b.object->SetLocalScale(glm::vec3(1.3f - 0.6f * e));
        if (t < 1.0f) continue;
        // Landed: the counter climbs by what this bill carried.
        inFlight_ -= b.amount;
        b.age = -1.0f;
        b.object->SetActive(false);
        const LevelManager* lm = LevelManager::instance;
        // Measured after this bill's amount was released: money 150, nothing else in flight and
        // 100 shown give a gap of 50. Bills still flying stay excluded.
        const double gap = lm ? static_cast<double>(lm->money - inFlight_) - shown_ : 0.0;
        countRate_ = std::max(countRate_, gap / std::max(countSeconds, 1e-3f));
    }
}

// Moves the shown figure towards the balance less the money in flight. It climbs at countRate_ but
// falls at once.
void RewardFeedback::StepCounter(float dt) {
    LevelManager* lm = LevelManager::instance;
    if (!lm || !lm->moneyText) return;
    const double target = static_cast<double>(lm->money - std::max<std::int64_t>(inFlight_, 0));
    // The first pass adopts the balance as it stands, so the counter does not climb from zero at
    // the start.
    if (!shownSet_) {
        shown_ = target;
        shownSet_ = true;
    }
    if (shown_ >= target) {
        shown_ = target;  // spending shows at once
        countRate_ = 0.0;
    } else {
        // Capped at the target. From 100 at 100 per second, a step of 0.016 s gives 101.6, which
        // is displayed as 101.
        shown_ = std::min(target, shown_ + countRate_ * dt);
        // Money that arrived without a speed being set is shown at once; otherwise the figure
        // would never reach it.
        if (countRate_ <= 0.0) shown_ = target;
    }
    // The tiny addition keeps a value just under a whole number through rounding from being shown
    // one too low.
    const int shown = static_cast<int>(std::floor(shown_ + 1e-9));
    // The manager writes the balance on every change; the counter's figure goes over it. While
    // neither the figure nor the label changed since, it is not spelled out again.
    std::string& label = lm->moneyText->text;
    if (shown == shownText_ && label == writtenText_) return;
    if (shown != shownText_ || label != MoneyText(shown)) {
        label = MoneyText(shown);
        shownText_ = shown;
    }
    // Remembers the label as left here; when the manager overwrites it, the comparison above fails
    // and the figure is put back.
    writtenText_ = label;
}

void RewardFeedback::StepPunch(float dt) {
    if (punchAge_ < 0.0f) return;
    GameObject* cam = GetWorld().Get(punchCamera_);
    Camera* c = cam ? cam->Get<Camera>() : nullptr;
    if (!c) {
        punchAge_ = -1.0f;
        return;
    }
    punchAge_ += dt;
    const float t = punchAge_ / std::max(punchSeconds, 1e-3f);
    if (t >= 1.0f) {
        // Restores the stored angle exactly, leaving no rounding drift after repeated punches.
        c->fieldOfView = punchBaseFov_;
        punchAge_ = -1.0f;
        return;
    }
    // In fast, out slower: a quarter of the time to the peak.
    const float k = t < 0.25f ? t / 0.25f : 1.0f - (t - 0.25f) / 0.75f;
    // Computed from the stored base, not the current angle, so steps do not compound. With a base
    // of 60 and punchZoom 0.1, the peak at t = 0.25 is 54.
    c->fieldOfView = punchBaseFov_ * (1.0f - punchZoom * std::sin(k * glm::half_pi<float>()));
}

// Pulses the pad of the cheapest unpurchased zone that the real balance can pay for, counting
// money whose bill is still flying.
void RewardFeedback::StepHighlight(float dt) {
    const LevelManager* lm = LevelManager::instance;
    PurchasableItem* best = nullptr;
    if (lm) {
        for (const Ref<PurchasableItem>& ref : zones_) {
            // Cheapest tests first: each frame walks every zone.
            PurchasableItem* z = ref.Get();
            if (!z || z->isPurchased || z->price > lm->money) continue;
            const GameObject* pad = z->purchaseObject.Get();
            if (!pad || !pad->ActiveInHierarchy()) continue;
            // Strictly cheaper, so among equal prices the earlier zone keeps the highlight and it
            // does not flicker between them.
            if (!best || z->price < best->price) best = z;
        }
    }
    PurchasableItem* shown = highlighted_.Get();
    if (best != shown) {
        // The old pad gets its resting scale back before highlightBase_ is overwritten with the
        // new pad's.
        if (shown && shown->purchaseObject) shown->purchaseObject->SetLocalScale(highlightBase_);
        highlighted_ = best;
        highlightClock_ = 0.0f;
        if (best) highlightBase_ = best->purchaseObject->LocalScale();
    }
    if (!best) return;
    highlightClock_ += dt;
    const float phase = highlightClock_ / std::max(highlightPeriod, 1e-3f);
    // Runs from 0 to 1 and back over one period, starting at 0 so the pad grows from its resting
    // size. With highlightScale 0.1, the half period gives 1.1 times that size.
    const float pulse = 0.5f - 0.5f * std::cos(phase * glm::two_pi<float>());
    best->purchaseObject->SetLocalScale(highlightBase_ * (1.0f + highlightScale * pulse));
}

void RewardFeedback::ShowFullStack() {
    if (!fullStackSign) return;
    const LevelManager* lm = LevelManager::instance;
    PlayerDisplay* player = lm ? lm->player : nullptr;
    // Hidden while the player is stopping, and when there is no manager or player.
    const bool full = player && !player->isStopping && player->Stack().Full();
    if (fullStackSign->ActiveSelf() != full) fullStackSign->SetActive(full);
}

}  // namespace cs
