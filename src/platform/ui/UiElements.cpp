/*
 * Describes the UI components by field and operation name, and carries out what clicks, drags and
 * value changes do. Button and Slider both find the operation to call by name in the target
 * component's type. Click checks by itself that input is allowed, while Drag leaves IsDraggable to
 * its caller. Slider and Dropdown methods route changes through SetValue, which clamps the value
 * and updates the linked fill, handle or caption, and activation runs it again so that the
 * authored value shows. Fades are handed to the world's tween system.
 */
#include "platform/ui/UiElements.hpp"

#include <algorithm>
#include <cmath>

#include "platform/scene/GameObject.hpp"
#include "platform/scene/SpareText.hpp"
#include "platform/scene/World.hpp"
#include "platform/tween/TweenSystem.hpp"

namespace cs {

const ComponentType& Canvas::StaticType() {
    // Built on the first call and shared by reference from then on, so all canvases report the
    // same description object.
    static const ComponentType type = DescribeComponent<Canvas>(
        "Canvas", {Field<&Canvas::worldSpace>("worldSpace"),
                   Field<&Canvas::referenceResolution>("referenceResolution"),
                   Field<&Canvas::sortOrder>("sortOrder")});
    return type;
}

const ComponentType& RectTransform::StaticType() {
    static const ComponentType type = DescribeComponent<RectTransform>(
        "RectTransform",
        {Field<&RectTransform::anchorMin>("anchorMin"),
         Field<&RectTransform::anchorMax>("anchorMax"), Field<&RectTransform::pivot>("pivot"),
         Field<&RectTransform::anchoredPosition>("anchoredPosition"),
         Field<&RectTransform::sizeDelta>("sizeDelta")});
    return type;
}

// The fields are listed by hand because the text takes its own route; a field added to the class
// must be added here too, or copies keep its default.
TextLabel::TextLabel(const TextLabel& other)
    : Component(other),
      text(SpareText::Copy(other.text)),
      fontSize(other.fontSize),
      color(other.color),
      alignment(other.alignment),
      bold(other.bold) {}

// Hands the text's buffer over before the member is destroyed, which is what later copies draw on.
TextLabel::~TextLabel() {
    SpareText::GiveBack(text);
}

const ComponentType& TextLabel::StaticType() {
    static const ComponentType type = DescribeComponent<TextLabel>(
        "TextLabel", {Field<&TextLabel::text>("text"), Field<&TextLabel::fontSize>("fontSize"),
                      Field<&TextLabel::color>("color"), Field<&TextLabel::alignment>("alignment"),
                      Field<&TextLabel::bold>("bold")});
    return type;
}

const ComponentType& Image::StaticType() {
    static const ComponentType type = DescribeComponent<Image>(
        "Image",
        {Field<&Image::sprite>("sprite"), Field<&Image::color>("color"),
         Field<&Image::fillMethod>("fillMethod"), Field<&Image::fillAmount>("fillAmount")});
    return type;
}

// Matching is exact and case-sensitive; "simple" and any unknown word both end as Simple.
FillMethod Image::Method() const {
    if (fillMethod == "horizontal") return FillMethod::Horizontal;
    if (fillMethod == "vertical") return FillMethod::Vertical;
    if (fillMethod == "radial") return FillMethod::Radial;
    return FillMethod::Simple;
}

namespace {

// The click target may be any component, so the generic Field<> (which needs the pointee's
// StaticType) cannot describe it; a null componentType means "any component".
template <auto Member, class Owner>
FieldInfo AnyComponentField(std::string_view name) {
    // The erased base pointer must come from a Component*, since the cast goes back through
    // Component before it goes down to Owner. The getter and setter then work on the Ref slot that
    // address returns, not on the owner.
    FieldInfo info;
    info.name = name;
    info.kind = FieldKind::Component;
    info.address = +[](void* base) -> void* {
        return &(static_cast<Owner*>(static_cast<Component*>(base))->*Member);
    };
    info.componentGet = +[](const void* slot) -> Component* {
        return static_cast<const Ref<Component>*>(slot)->Get();
    };
    info.componentSet =
        +[](void* slot, Component* target) { static_cast<Ref<Component>*>(slot)->Set(target); };
    return info;
}

}  // namespace

const ComponentType& Button::StaticType() {
    static const ComponentType type = DescribeComponent<Button>(
        "Button",
        {Field<&Button::interactable>("interactable"),
         AnyComponentField<&Button::onClickTarget, Button>("onClickTarget"),
         Field<&Button::onClick>("onClick"), Field<&Button::onClickArgument>("onClickArgument"),
         Field<&Button::clickCount>("clickCount")});
    return type;
}

bool Button::IsClickable() const {
    if (!interactable || !IsActiveAndEnabled()) return false;
    // The walk starts at the button's own object, so a group beside the button counts as well. A
    // disabled group is skipped, and alpha plays no part: a group faded to 0 still lets clicks
    // through while it is interactable.
    for (const GameObject* o = &Object(); o; o = o->Parent())
        for (const FadingGroup* group : o->GetAll<FadingGroup>())
            if (group->Enabled() && !group->interactable) return false;
    return true;
}

// The target is a raw pointer that outlives a destroyed object (a duplicate manager destroys
// itself), so it is looked up among the world's components before it is called. Clicks are
// rare enough for the walk.
bool Button::TargetAlive() const {
    return GetWorld().AnyObject([&](const GameObject& o) {
        // An object already marked destroyed can't vouch for its components, even if the walk
        // still meets it.
        if (o.IsDestroyed()) return false;
        for (const auto& c : o.Components())
            if (c.get() == onClickTarget) return true;
        return false;
    });
}

// Counts the click before looking at the target, so true means the click was accepted, even if no
// operation was named or found; false means IsClickable refused it.
bool Button::Click() {
    if (!IsClickable()) return false;
    ++clickCount;
    // The cheap tests come first, so the walk through the world runs only when there is something
    // to call.
    if (!onClickTarget || onClick.empty() || !TargetAlive()) return true;
    if (const OperationInfo* op = onClickTarget->Type().FindOperation(onClick))
        op->invoke(*onClickTarget, onClickArgument);
    return true;
}

const ComponentType& FadingGroup::StaticType() {
    static const ComponentType type = DescribeComponent<FadingGroup>(
        "FadingGroup",
        {Field<&FadingGroup::alpha>("alpha"), Field<&FadingGroup::interactable>("interactable")},
        {Operation<&FadingGroup::Show>("Show"), Operation<&FadingGroup::Hide>("Hide")});
    return type;
}

void FadingGroup::Show() {
    alpha = 1.0f;
    interactable = true;
}

void FadingGroup::Hide() {
    alpha = 0.0f;
    interactable = false;
}

// Starts from the alpha at the time of the call and leaves interactable alone, unlike Show and
// Hide, which set both at once.
void FadingGroup::FadeTo(float to, float seconds) {
    // The tween ends with this object, and this group lives exactly as long, so the raw
    // context pointer cannot outlive it.
    GetWorld().Tweens().Float(
        Object(), alpha, to, seconds,
        +[](void* context, float value) { static_cast<FadingGroup*>(context)->alpha = value; },
        this);
}

const ComponentType& Slider::StaticType() {
    static const ComponentType type = DescribeComponent<Slider>(
        "Slider", {Field<&Slider::minValue>("minValue"), Field<&Slider::maxValue>("maxValue"),
                   Field<&Slider::value>("value"), Field<&Slider::fillImage>("fillImage"),
                   Field<&Slider::handle>("handle"), Field<&Slider::interactable>("interactable"),
                   AnyComponentField<&Slider::onValueChangedTarget, Slider>("onValueChangedTarget"),
                   Field<&Slider::onValueChanged>("onValueChanged")});
    return type;
}

bool Slider::IsDraggable() const {
    if (!interactable || !IsActiveAndEnabled()) return false;
    for (const GameObject* o = &Object(); o; o = o->Parent())
        for (const FadingGroup* group : o->GetAll<FadingGroup>())
            if (group->Enabled() && !group->interactable) return false;
    return true;
}

// Turns a share of the bar into a value: with a range of 20 to 120, 0.25 gives 45, and 1.3 is
// clamped to 1 and gives 120. A share that is not finite is dropped before it can change or report
// anything.
void Slider::Drag(float share, bool released) {
    if (!std::isfinite(share)) return;
    const float before = value;
    SetValue(minValue + std::clamp(share, 0.0f, 1.0f) * (maxValue - minValue));
    // The comparison follows the clamping, so a pointer moving on past the bar's end is silent
    // too. A release goes on to report even with the value unchanged.
    if (!released && value == before) return;  // a finger held still reports nothing
    Component* target = onValueChangedTarget.Get();
    if (!target || onValueChanged.empty()) return;
    if (const OperationInfo* op = target->Type().FindOperation(onValueChanged))
        op->invoke(*target, released ? 1 : 0);
}

void Slider::SetValue(float v) {
    // The bounds are sorted because clamp needs them in order, while the share below keeps the
    // authored direction: from 10 down to 0, a value of 7.5 gives (7.5 - 10) / (0 - 10) = 0.25.
    const float lo = std::min(minValue, maxValue);
    const float hi = std::max(minValue, maxValue);
    value = std::isfinite(v) ? std::clamp(v, lo, hi) : lo;
    // An empty range shows a full bar rather than dividing by zero.
    const float share = maxValue == minValue ? 1.0f : (value - minValue) / (maxValue - minValue);
    if (fillImage) fillImage->fillAmount = share;
    if (RectTransform* rt = handle ? handle->Get<RectTransform>() : nullptr) {
        // Both x anchors get the same share, so the handle moves along the bar without being
        // stretched; its y anchors stay as authored.
        rt->anchorMin.x = share;
        rt->anchorMax.x = share;
    }
}

void Slider::OnActivate() {
    SetValue(value);
}

const ComponentType& Dropdown::StaticType() {
    static const ComponentType type = DescribeComponent<Dropdown>(
        "Dropdown",
        {Field<&Dropdown::options>("options"), Field<&Dropdown::value>("value"),
         Field<&Dropdown::captionText>("captionText")},
        {Operation<&Dropdown::Next>("Next")});
    return type;
}

// The empty case must return first, as the upper bound would be -1 and there would be no option to
// index. With three options, 7 becomes 2 and -1 becomes 0.
void Dropdown::SetValue(int v) {
    if (options.empty()) {
        value = 0;
        if (captionText) captionText->text.clear();
        return;
    }
    value = std::clamp(v, 0, static_cast<int>(options.size()) - 1);
    if (captionText) captionText->text = options[static_cast<std::size_t>(value)];
}

void Dropdown::Next() {
    if (options.empty()) return;
    // With three options, 2 goes to 3 % 3 = 0, the first one again.
    SetValue((value + 1) % static_cast<int>(options.size()));
}

void Dropdown::OnActivate() {
    // Without options the authored value and caption stay untouched, where SetValue would reset
    // both.
    if (!options.empty()) SetValue(value);
}

std::string MoneyText(int amount) {
    // Digits are not grouped: 1250 gives "1250$".
    return std::to_string(amount) + "$";
}

}  // namespace cs
