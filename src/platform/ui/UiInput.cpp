#include "platform/ui/UiInput.hpp"

#include "platform/input/Input.hpp"
#include "platform/ui/UiElements.hpp"
#include "platform/ui/UiLayout.hpp"

namespace cs {

Button* UiInput::Pressed() const {
    GameObject* o = world_.Get(pressedObject_);
    if (!o || pressedIndex_ >= o->Components().size()) return nullptr;
    Component* c = o->Components()[pressedIndex_].get();
    return c->Type().IsA(Button::StaticType()) ? static_cast<Button*>(c) : nullptr;
}

void UiInput::OnFrameBegin() {
    // Registered after Input, so this frame's pointer edges are already latched.
    if (input_.PointerDown()) {
        pressedObject_ = {};
        if (Button* b = UiLayout::HitTest(world_, input_.ScreenSize(), input_.PointerPosition())) {
            pressedObject_ = b->Object().Id();
            const auto& comps = b->Object().Components();
            for (std::size_t i = 0; i < comps.size(); ++i)
                if (comps[i].get() == b) pressedIndex_ = i;
        }
        pressOnUi_ = static_cast<bool>(pressedObject_);
    }
    if (!input_.PointerUp()) return;
    Button* pressed = Pressed();
    pressedObject_ = {};
    if (!pressed) return;
    if (UiLayout::HitTest(world_, input_.ScreenSize(), input_.PointerPosition()) == pressed)
        pressed->Click();
}

}  // namespace cs
