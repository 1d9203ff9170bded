/*
 * Turns the pointer's press, hold and release into slider drags and button clicks. A press
 * hit-tests the UI and stores the control as an object id and component slot, not a pointer. Later
 * steps resolve that pair again through Find, and the release clears it.
 */
#include "platform/ui/UiInput.hpp"

#include "platform/input/Input.hpp"
#include "platform/ui/UiElements.hpp"
#include "platform/ui/UiLayout.hpp"

namespace cs {
namespace {

std::size_t SlotOf(const Component& c) {
    const auto& comps = c.Object().Components();
    for (std::size_t i = 0; i < comps.size(); ++i)
        if (comps[i].get() == &c) return i;
    return 0;
}

}  // namespace

template <class T>
T* UiInput::Find(const Held& held) const {
    GameObject* o = world_.Get(held.object);
    if (!o || held.index >= o->Components().size()) return nullptr;
    Component* c = o->Components()[held.index].get();
    // The slot may hold a different component by now, so the type is checked before the cast.
    return c->Type().IsA(T::StaticType()) ? static_cast<T*>(c) : nullptr;
}

void UiInput::DragSlider(bool released) {
    Slider* slider = Find<Slider>(slider_);
    if (!slider || !slider->IsDraggable()) return;
    // The rect is the one pressed: a slider does not move under the finger that drags it.
    const float width = sliderMax_.x - sliderMin_.x;
    // Not clamped here: for a rect from x 100 to 300, pointer 150 gives 0.25 and pointer 50 gives
    // -0.25.
    const float share = width > 0.0f ? (input_.PointerPosition().x - sliderMin_.x) / width : 0.0f;
    slider->Drag(share, released);
}

void UiInput::OnFrameBegin() {
    // Registered after Input, so this frame's pointer edges are already latched.
    if (input_.PointerDown()) {
        button_ = {};
        slider_ = {};
        const UiLayout::Control hit =
            UiLayout::HitControl(world_, input_.ScreenSize(), input_.PointerDownPosition());
        if (hit.button) button_ = {hit.button->Object().Id(), SlotOf(*hit.button)};
        if (hit.slider) {
            slider_ = {hit.slider->Object().Id(), SlotOf(*hit.slider)};
            sliderMin_ = hit.min;
            sliderMax_ = hit.max;
        }
        pressOnUi_ = hit.button || hit.slider || hit.blocked;
    }
    // Testing both edges as well as the hold lets a press and release within one frame still drag
    // once, with released true.
    if (slider_.object && (input_.PointerHeld() || input_.PointerDown() || input_.PointerUp())) {
        const bool released = input_.PointerUp();
        DragSlider(released);
        if (released) slider_ = {};
    }
    if (!input_.PointerUp()) return;
    Button* pressed = Find<Button>(button_);
    button_ = {};
    if (!pressed) return;
    // HitTest lays the UI out afresh, so a button that has since moved away or stopped being
    // clickable gets no click.
    if (UiLayout::HitTest(world_, input_.ScreenSize(), input_.PointerPosition()) == pressed)
        pressed->Click();
}

}  // namespace cs
