// Text a template's copies share or hand on: sprite names kept once, and the buffers of freed
// components' text taken by the next copy.
#include <string>

#include <gtest/gtest.h>

#include "platform/scene/ContentName.hpp"
#include "platform/scene/SpareText.hpp"
#include "platform/scene/Template.hpp"
#include "platform/ui/UiElements.hpp"

namespace cs {
namespace {

TEST(ContentNameTest, EqualTextsShareOneCopyAndCompareAsText) {
    const std::string made = std::string("emoji:") + "1F630";  // not the literal's storage
    const ContentName a(made), b("emoji:1F630"), other("emoji:1F60A"), none;
    EXPECT_EQ(&a.str(), &b.str());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, other);
    EXPECT_EQ(a, "emoji:1F630");
    EXPECT_EQ(a, std::string_view("emoji:1F630"));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none, ContentName(""));
    EXPECT_EQ(none.str(), "");
    Sprite s{"ui/star.png"}, copy = s;
    EXPECT_EQ(copy, Sprite{"ui/star.png"});
    EXPECT_EQ(&copy.ref.str(), &s.ref.str());
    copy.ref = "ui/blue.png";
    EXPECT_NE(copy, s);
    EXPECT_EQ(s.ref, "ui/star.png");
}

TEST(SpareTextTest, AFreedLabelsBufferCarriesTheNextCopysText) {
    TextLabel source;
    source.text = "Hi";
    source.bold = true;
    source.alignment = "left";
    const char* buffer = nullptr;
    {
        TextLabel first(source);
        first.text = std::string(100000, 'l');  // larger than any other kept buffer
        buffer = first.text.data();
    }  // freed: its buffer is kept
    const TextLabel second(source);
    EXPECT_EQ(second.text, "Hi");
    EXPECT_EQ(second.text.data(), buffer) << "the copy took the kept buffer";
    EXPECT_TRUE(second.bold);
    EXPECT_EQ(second.alignment, "left");
    EXPECT_EQ(second.fontSize, source.fontSize);
    // Copies of long texts are whole, whatever buffer they land in.
    std::string longText(500, 'q');
    std::string copy = SpareText::Copy(longText);
    EXPECT_EQ(copy, longText);
    SpareText::GiveBack(copy);
    EXPECT_EQ(SpareText::Copy("short"), "short");
}

}  // namespace
}  // namespace cs
