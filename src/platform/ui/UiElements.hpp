#pragma once
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/scene/Component.hpp"
#include "platform/scene/Ref.hpp"
#include "platform/scene/Template.hpp"

namespace cs {

/// A canvas: the root of a UI tree. Screen-space canvases are scaled from their reference
/// resolution to the window; world-space canvases live in the 3D scene (balloons, rings, labels).
class Canvas : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    bool worldSpace = false;
    glm::vec2 referenceResolution{540.0f, 960.0f};
    int sortOrder = 0;
};

/// A rectangle anchored in its parent rect: anchors and pivot in [0,1], offset in pixels
/// (world-space canvases: metres × the canvas's scale).
class RectTransform : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 sizeDelta{100.0f, 100.0f};
};

class TextLabel : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    TextLabel() = default;
    /// Copies every field; the text goes into a buffer a freed label gave back (SpareText), so
    /// the labels of a character made from a template allocate nothing for their lines.
    TextLabel(const TextLabel& other);
    ~TextLabel() override;

    std::string text;
    float fontSize = 32.0f;
    glm::vec4 color{1.0f};
    std::string alignment = "center";  // left, center, right
    bool bold = false;
};

enum class FillMethod { Simple, Horizontal, Vertical, Radial };

class Image : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    Sprite sprite;
    glm::vec4 color{1.0f};
    std::string fillMethod = "simple";  // simple, horizontal, vertical, radial
    float fillAmount = 1.0f;            // 0..1
    FillMethod Method() const;
};

/// A button whose click calls an operation of a component named in the content
/// (onClickTarget is that component, onClick the operation's name in its operation table,
/// onClickArgument the integer handed to an operation that takes one).
class Button : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    bool interactable = true;
    Ref<Component> onClickTarget;
    std::string onClick;
    int onClickArgument = 0;
    int clickCount = 0;  // run-time: clicks taken
    /// Calls the operation when interactable; returns whether it ran.
    bool Click();
    /// Interactable, active and enabled, and no enclosing fading group refuses input.
    bool IsClickable() const;

private:
    bool TargetAlive() const;
};

/// Opacity of a UI subtree (a canvas group).
class FadingGroup : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    float alpha = 1.0f;
    bool interactable = true;
    /// Operations for buttons: fully shown and interactable, or hidden and inert.
    void Show();
    void Hide();
    /// Tweens `alpha` from where it is to `to` over `seconds` (default easing); the tween ends
    /// with this group's object. Not waited for.
    void FadeTo(float to, float seconds);
};

/// A horizontal slider. The pointer drags it (UiInput): a press on it sets the value from where
/// along its rect the pointer is, and so does every frame while held; each change calls the
/// operation onValueChanged of onValueChangedTarget, with argument 1 for the release's and 0
/// for those before it, so a caller can save once per drag.
class Slider : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    float minValue = 0.0f;
    float maxValue = 1.0f;
    float value = 0.0f;
    Ref<Image> fillImage;
    Ref<GameObject> handle;  // its RectTransform's anchors follow the value's share
    bool interactable = true;
    Ref<Component> onValueChangedTarget;
    std::string onValueChanged;
    /// Clamps to [minValue, maxValue] and fills fillImage by the value's share of the range.
    void SetValue(float v);
    /// Sets the value at `share` (0..1) of the range and reports it; `released` ends a drag.
    void Drag(float share, bool released);
    /// Interactable, active and enabled, and no enclosing fading group refuses input.
    bool IsDraggable() const;
    void OnActivate() override;
};

class Dropdown : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    std::vector<std::string> options;
    int value = 0;
    Ref<TextLabel> captionText;
    /// Clamps to the option indices and shows the chosen option in captionText.
    void SetValue(int v);
    /// Operation for buttons: the following option, wrapping round.
    void Next();
    void OnActivate() override;
};

/// Digits of `amount` followed by "$" (a negative amount keeps its minus sign).
std::string MoneyText(int amount);

}  // namespace cs
