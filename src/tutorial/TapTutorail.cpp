/*
 * Moves two hand images with the pointer and swaps which one is visible on press and release. Each
 * frame handles press, hold and release in that order, so a press sets the start point before the
 * drag is measured from it. Release either leaves the hands where they are or sends them home,
 * then ends the frame's work.
 */
#include "tutorial/TapTutorail.hpp"

#include <glm/geometric.hpp>

#include "platform/input/Input.hpp"
#include "platform/scene/ComponentType.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/ui/UiElements.hpp"

namespace cs {

namespace {
constexpr float kDragGain = 0.02f;  // canvas units of hand travel per pixel of drag, per `offset`

// Caps the length and keeps the direction: (3, 4) capped at 2 becomes (1.2, 1.6). The test against
// 0 prevents a division by zero.
glm::vec2 Shortened(glm::vec2 v, float length) {
    const float l = glm::length(v);
    return l > length && l > 0.0f ? v * (length / l) : v;
}
}  // namespace

const ComponentType& TapTutorail::StaticType() {
    using T = TapTutorail;
    static const ComponentType type = DescribeComponent<T>(
        "TapTutorail",
        {Field<&T::clickHandImage>("clickHandImage"), Field<&T::basicHandImage>("basicHandImage"),
         Field<&T::origin>("origin"), Field<&T::alwaysFollow>("alwaysFollow"),
         Field<&T::resetMouse>("resetMouse"), Field<&T::offset>("offset"),
         Field<&T::firstMousePos>("firstMousePos"), Field<&T::lastMousePos>("lastMousePos")});
    return type;
}

// Both hands move together, so swapping the images causes no jump. A missing hand, or one without
// a RectTransform, is skipped.
void TapTutorail::SetHands(glm::vec2 anchored) {
    for (GameObject* hand : {clickHandImage, basicHandImage})
        if (RectTransform* rt = hand ? hand->Get<RectTransform>() : nullptr)
            rt->anchoredPosition = anchored;
}

void TapTutorail::OnFrame() {
    const Input& input = GetWorld().Service<Input>();
    if (input.PointerDown()) {
        if (basicHandImage) basicHandImage->SetActive(false);
        if (clickHandImage) clickHandImage->SetActive(true);
        firstMousePos = input.PointerDownPosition();
        // Equal points make the drag start at zero instead of carrying over the previous one.
        lastMousePos = firstMousePos;
    }
    if (input.PointerHeld()) {
        lastMousePos = input.PointerPosition();
        // With `offset` 100, a drag of 10 pixels moves the hands 20 units. The cap is reached at
        // 50 pixels whatever the offset, because 50 × 0.02 is 1.
        SetHands(Shortened((lastMousePos - firstMousePos) * kDragGain * offset, offset));
    }
    if (input.PointerUp()) {
        if (basicHandImage) basicHandImage->SetActive(true);
        if (clickHandImage) clickHandImage->SetActive(false);
        if (!alwaysFollow && resetMouse) {
            // The hands and their home share a parent, so the home's anchored spot is theirs.
            const RectTransform* home = origin ? origin->Get<RectTransform>() : nullptr;
            SetHands(home ? home->anchoredPosition : glm::vec2(0.0f));
        }
        return;
    }
    if (alwaysFollow) SetHands(Shortened(lastMousePos - firstMousePos, offset));
}

}  // namespace cs
