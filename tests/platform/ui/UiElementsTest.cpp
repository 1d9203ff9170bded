/*
 * Exercises UI components directly, without layout or pointer input: buttons that call an
 * operation by name on a target component, groups that gate the buttons below them, and sliders
 * and dropdowns that keep their value in range and show it through another component. Values set
 * in the Add callbacks are in place before Start, which is when the slider and the dropdown first
 * show them. After that the tests call the components' own methods and read the results at once.
 */
#include <gtest/gtest.h>

#include "platform/ui/UiElements.hpp"
#include "support/SceneBuilder.hpp"

namespace cs {
namespace {

// A click target with an operation, as game components declare them.
class Doorbell : public Component {
public:
    // Built on the first call and shared by all Doorbells. The operation name given here is what a
    // button's onClick is matched against, so it must stay equal to the "Ring" the fixture sets.
    static const ComponentType& StaticType() {
        static const ComponentType type = DescribeComponent<Doorbell>(
            "Doorbell", {Field<&Doorbell::rings>("rings")}, {Operation<&Doorbell::Ring>("Ring")});
        return type;
    }
    const ComponentType& Type() const override { return StaticType(); }
    int rings = 0;
    void Ring() { ++rings; }
};

// Members are built in the order written: panel comes before the button object placed under it,
// and bell before the button that takes its address.
struct ButtonFixture : ::testing::Test {
    test::SceneBuilder s;
    GameObject& panel = s.Object("Panel").Get();
    GameObject& buttonObject = s.Object("Button", &panel).Get();
    Doorbell& bell = s.Add<Doorbell>(s.Object("Bell"));
    FadingGroup& group = s.Add<FadingGroup>(panel);
    Button& button = s.Add<Button>(buttonObject, [&](Button& b) {
        b.onClickTarget = &bell;
        b.onClick = "Ring";
    });
};

TEST_F(ButtonFixture, ClickCallsTheNamedOperationOfTheTarget) {
    s.Start();
    EXPECT_TRUE(button.Click());
    EXPECT_TRUE(button.Click());
    EXPECT_EQ(bell.rings, 2);
    EXPECT_EQ(button.clickCount, 2);
}

TEST_F(ButtonFixture, RefusedButtonsCallNothing) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas below cannot capture and are handed the fixture
        // instead.
        void (*refuse)(ButtonFixture&);
    };
    const Case cases[] = {
        {"not interactable", [](ButtonFixture& f) { f.button.interactable = false; }},
        {"group not interactable", [](ButtonFixture& f) { f.group.interactable = false; }},
        {"object hidden", [](ButtonFixture& f) { f.panel.SetActive(false); }},
        {"button disabled", [](ButtonFixture& f) { f.button.SetEnabled(false); }},
    };
    s.Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.refuse(*this);
        EXPECT_FALSE(button.Click());
        EXPECT_EQ(bell.rings, 0);
        EXPECT_EQ(button.clickCount, 0);
        // All four switches go back on, whichever one the case turned off, so that each refusal is
        // tested alone.
        button.interactable = group.interactable = true;
        panel.SetActive(true);
        button.SetEnabled(true);
    }
    // A disabled group no longer refuses.
    group.interactable = false;
    // interactable stays false here; only disabling the group takes its say away.
    group.SetEnabled(false);
    EXPECT_TRUE(button.Click());
}

TEST_F(ButtonFixture, UnknownOperationNameIsIgnored) {
    button.onClick = "Knock";
    s.Start();
    // True means that the button took the click, not that an operation ran.
    EXPECT_TRUE(button.Click());
    EXPECT_EQ(bell.rings, 0);
}

TEST_F(ButtonFixture, DestroyedTargetIsNotCalled) {
    s.Start();
    s.world().Destroy(bell.Object());
    s.Frames(1);  // freed now; the button still holds the pointer
    // The click is still taken and counted; what must not happen is a call through the stale
    // onClickTarget.
    EXPECT_TRUE(button.Click());
    EXPECT_EQ(button.clickCount, 1);
}

TEST(FadingGroupTest, HideAndShowGateButtonsBelow) {
    test::SceneBuilder s;
    GameObject& panel = s.Object("Panel");
    auto& group = s.Add<FadingGroup>(panel);
    auto& button = s.Add<Button>(s.Object("Child", &panel));
    s.Start();
    // The operation is looked up by name on the component's type and invoked with the argument 0.
    // No frame runs before the checks, so alpha and the gate on the button must change within the
    // call.
    group.Type().FindOperation("Hide")->invoke(group, 0);
    EXPECT_EQ(group.alpha, 0.0f);
    EXPECT_FALSE(button.Click());
    group.Type().FindOperation("Show")->invoke(group, 0);
    EXPECT_EQ(group.alpha, 1.0f);
    EXPECT_TRUE(button.Click());
}

TEST(SliderTest, ValueIsClampedAndFillsItsImage) {
    test::SceneBuilder s;
    GameObject& o = s.Object("Bar");
    auto& fill = s.Add<Image>(o);
    auto& slider = s.Add<Slider>(o, [&](Slider& sl) {
        sl.minValue = 2.0f;
        sl.maxValue = 6.0f;
        sl.value = 3.0f;
        sl.fillImage = &fill;
    });
    s.Start();
    // The value's place in its range: (3 - 2) / (6 - 2) = 0.25.
    EXPECT_FLOAT_EQ(fill.fillAmount, 0.25f);  // authored value shown on activation
    // 5 lies three quarters of the way from 2 to 6; 10 is held at 6 and -1 at 2, which fill the
    // image fully and not at all.
    const std::pair<float, float> cases[] = {{5.0f, 0.75f}, {10.0f, 1.0f}, {-1.0f, 0.0f}};
    for (auto [value, amount] : cases) {
        slider.SetValue(value);
        EXPECT_FLOAT_EQ(fill.fillAmount, amount) << value;
    }
    // The clamped value is what gets stored: the last call asked for -1.
    EXPECT_EQ(slider.value, 2.0f);
    slider.maxValue = slider.minValue;  // empty range: full, never NaN
    slider.SetValue(2.0f);
    // With both ends at 2 the fraction would be 0 / 0, so this case needs an answer of its own.
    EXPECT_EQ(fill.fillAmount, 1.0f);
}

TEST(DropdownTest, ValueShowsItsOptionAndNextWraps) {
    test::SceneBuilder s;
    GameObject& o = s.Object("Mood");
    auto& caption = s.Add<TextLabel>(s.Object("Caption", &o));
    auto& dropdown = s.Add<Dropdown>(o, [&](Dropdown& d) {
        d.options = {"Calm", "Curious", "Cheerful"};
        d.value = 1;
        d.captionText = &caption;
    });
    s.Start();
    EXPECT_EQ(caption.text, "Curious");
    // SetValue clamps, so 7 becomes the last index, 2, and -3 below becomes 0. Next wraps instead:
    // from 2 it goes on to 0, "Calm".
    dropdown.SetValue(7);
    EXPECT_EQ(dropdown.value, 2);
    EXPECT_EQ(caption.text, "Cheerful");
    dropdown.Next();
    EXPECT_EQ(caption.text, "Calm");
    dropdown.SetValue(-3);
    EXPECT_EQ(dropdown.value, 0);
}

TEST(ImageTest, FillMethodNames) {
    Image image;
    const std::pair<const char*, FillMethod> cases[] = {{"simple", FillMethod::Simple},
                                                        {"horizontal", FillMethod::Horizontal},
                                                        {"vertical", FillMethod::Vertical},
                                                        {"radial", FillMethod::Radial}};
    // One image is used for all the names, so Method() has to follow the current text; an answer
    // remembered from the first round would fail.
    for (auto [name, method] : cases) {
        image.fillMethod = name;
        EXPECT_EQ(image.Method(), method) << name;
    }
}

TEST(MoneyTextTest, DigitsFollowedByDollar) {
    // The sign stays in front, the dollar goes last, and long amounts get no separators.
    EXPECT_EQ(MoneyText(150), "150$");
    EXPECT_EQ(MoneyText(-5), "-5$");
    EXPECT_EQ(MoneyText(0), "0$");
    EXPECT_EQ(MoneyText(1234567), "1234567$");
}

}  // namespace
}  // namespace cs
