/*
 * Drives one bookshelf through simulated time and checks what it hands to whoever stands at it. A
 * rig places the shelf and its trigger volume, the tests teleport the player or a tagged assistant
 * in or out, let frames run, and then read the book stack, the offer log and the ring's fill.
 * Serving is timed from entry, so the checks sit a little before or after whole intervals of one
 * second. Anything that must hold at activation, such as a switched-off shelf, is set before
 * Start.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "buildout/BookShelfDisplay.hpp"
#include "therapists/BookCarrier.hpp"
#include "therapists/TherapistRig.hpp"

namespace cs {
namespace {

using test::PlayerRig;
using test::TestSickness;

/// Stands in for an assistant therapist: records the books a shelf offers it.
class OfferLog : public Component, public BookCarrier {
public:
    static const ComponentType& StaticType() {
        // The function-local static is built on the first call and shared afterwards, so the type
        // keeps one descriptor however often it is asked for.
        static const ComponentType type = DescribeComponent<OfferLog>("OfferLog", {});
        return type;
    }
    const ComponentType& Type() const override { return StaticType(); }
    // Accepts whatever it is offered and so never reports a full stack. The length of the log is
    // therefore the number of offers made.
    bool AddBook(const SicknessObject* sickness) override {
        offers.push_back(sickness);
        return true;
    }
    std::vector<const SicknessObject*> offers;
};

constexpr float kInterval = 1.0f;
constexpr glm::vec3 kShelfAt{-6.5f, 0.0f, 2.0f};
constexpr float kRadius = 1.0f;

/// The player rig with one shelf of Anxiety on the west wall, its capsule volume in front.
struct ShelfRig : PlayerRig {
    // Members initialise in declaration order, and the shelf's setup further down takes the
    // addresses of this asset, the volume and the images, so they have to stay above it.
    TestSickness anxiety{s, "Anxiety"};
    GameObject& shelfObject = s.Object("Shelf").At(kShelfAt);
    CapsuleCollider& volume = s.Add<CapsuleCollider>(shelfObject, [](CapsuleCollider& c) {
        c.isTrigger = true;
        c.radius = kRadius;
        c.height = 2.0f;
        c.center = {0.0f, 1.0f, 0.0f};
    });
    GameObject& emojiObject = s.Object("Emoji", &shelfObject);
    Image& emoji = s.Add<Image>(emojiObject);
    GameObject& backgroundObject = s.Object("Background", &shelfObject);
    Image& background = s.Add<Image>(backgroundObject);
    GameObject& labelObject = s.Object("Label", &shelfObject);
    TextLabel& label = s.Add<TextLabel>(labelObject);
    GameObject& pictureObject = s.Object("Picture", &shelfObject);
    Image& picture = s.Add<Image>(pictureObject);
    BookShelfDisplay& shelf = s.Add<BookShelfDisplay>(shelfObject, [this](BookShelfDisplay& b) {
        b.sickType = &anxiety.asset;
        b.collider = &volume;
        // Only a starting value: once the scene has started, the shelf's progress image is the
        // player's ring and no longer this one.
        b.progressUi = &emoji;
        b.backgroundUi = &background;
        b.sicknessName = &label;
        b.pickupDuration = kInterval;
        b.bookshelfSprite = &picture;
    });

    // The ring starts hidden so that a test can tell whether stepping up to the shelf showed it.
    ShelfRig() { ring.SetActive(false); }
    std::size_t Books() const { return player->pickedUpBooks.size(); }
    void PlayerTo(glm::vec3 p) { playerObject.SetPosition(p); }
};

TEST(BookShelfDisplay, ActivationRegistersAndDressesTheShelf) {
    ShelfRig r;
    r.s.Start();
    const auto& shelves = r.lm->BookShelfDisplays;
    EXPECT_EQ(std::count(shelves.begin(), shelves.end(), &r.shelf), 1);
    EXPECT_EQ(r.emoji.sprite, r.anxiety.asset.sicknessEmoji);
    EXPECT_EQ(r.background.sprite, r.anxiety.asset.sicknessEmoji);
    EXPECT_EQ(r.label.text, "Anxiety (shown)");
    EXPECT_EQ(r.picture.sprite, r.anxiety.asset.bookShelfSprite);
    EXPECT_EQ(r.shelf.progressUi, &r.ringImage) << "the player's ring shows the fill";
    EXPECT_EQ(r.ringImage.sprite, Sprite{"ring.png"});

    // Activating again appends again and leaves the ring's own picture alone.
    r.shelf.SetEnabled(false);
    r.shelf.SetEnabled(true);
    EXPECT_EQ(std::count(shelves.begin(), shelves.end(), &r.shelf), 2);
    EXPECT_EQ(r.ringImage.sprite, Sprite{"ring.png"});
}

TEST(BookShelfDisplay, ThePlayerGetsOneBookPerIntervalWhileStanding) {
    ShelfRig r;
    r.s.Start();
    r.PlayerTo(kShelfAt);
    // A teleport is noticed only when frames run, so the entry needs these before it can be
    // checked.
    r.s.Frames(2);
    ASSERT_TRUE(r.shelf.IsInside());
    EXPECT_TRUE(r.ring.ActiveSelf());

    r.s.Seconds(0.5);
    EXPECT_GT(r.ringImage.fillAmount, 0.2f);
    EXPECT_LT(r.ringImage.fillAmount, 1.0f);
    EXPECT_EQ(r.Books(), 0u);

    // About 1.05 s since entry, just past one interval: the first book is in and the ring has
    // restarted, which is why its fill is near zero and not near one.
    r.s.Seconds(0.55);
    EXPECT_EQ(r.Books(), 1u);
    EXPECT_LT(r.ringImage.fillAmount, 0.2f) << "emptied, then filling again";
    r.s.Seconds(1.0);
    EXPECT_EQ(r.Books(), 2u);
    EXPECT_EQ(r.player->pickedUpBooks[1]->Name(), "Anxiety");
}

TEST(BookShelfDisplay, AFullStackKeepsTheRingCyclingUntilABookLeaves) {
    ShelfRig r;
    r.s.Start();
    // The limit is compared in such a way that a limit of n lets n + 1 books in, so 0 still takes
    // the first one.
    r.player->pickupLimit = 0;  // takes one book
    r.PlayerTo(kShelfAt);
    r.s.Seconds(1.1);
    ASSERT_EQ(r.Books(), 1u);
    r.s.Seconds(2.0);
    EXPECT_EQ(r.Books(), 1u);
    // Moves the clock from about 3.1 s to 3.6 s, away from an interval boundary, so the ring is
    // caught well into a fill.
    r.s.Seconds(0.5);
    EXPECT_GT(r.ringImage.fillAmount, 0.0f) << "still offering";

    ASSERT_TRUE(r.player->UseBookAndReOrder(&r.anxiety.asset));
    // The cycle was not restarted by the freed place: 3.6 s plus 0.6 s crosses the boundary at 4
    // s, so one book arrives although less than a full interval has passed since the stack had
    // room.
    r.s.Seconds(0.6);
    EXPECT_EQ(r.Books(), 1u) << "the next completed interval adds one";
}

TEST(BookShelfDisplay, LeavingMidIntervalGivesNoBookAndResetsTheRing) {
    ShelfRig r;
    r.s.Start();
    r.PlayerTo(kShelfAt);
    r.s.Seconds(0.6);
    ASSERT_GT(r.ringImage.fillAmount, 0.3f);

    r.PlayerTo({0, 0, -5});
    r.s.Frames(2);
    EXPECT_FALSE(r.shelf.IsInside());
    EXPECT_EQ(r.ringImage.fillAmount, 0.0f);
    EXPECT_TRUE(r.ring.ActiveSelf()) << "the ring stays shown, empty";
    r.s.Seconds(2.0);
    EXPECT_EQ(r.Books(), 0u);
    EXPECT_EQ(r.ringImage.fillAmount, 0.0f);

    // Re-entering starts a fresh interval from an empty ring.
    r.PlayerTo(kShelfAt);
    // Had the 0.6 s from the first visit been kept, 0.8 s more would make 1.4 s and give a book.
    // None by now, and one at 1.1 s, shows that the interval began again from zero.
    r.s.Seconds(0.8);
    EXPECT_EQ(r.Books(), 0u);
    r.s.Seconds(0.3);
    EXPECT_EQ(r.Books(), 1u);
}

TEST(BookShelfDisplay, ADisabledShelfIgnoresEntry) {
    ShelfRig r;
    // Switching it off before Start means it is never activated, hence the empty list of shelves
    // below.
    r.shelf.SetEnabled(false);  // not bought yet
    r.s.Start();
    EXPECT_TRUE(r.lm->BookShelfDisplays.empty());
    r.PlayerTo(kShelfAt);
    r.s.Seconds(2.5);
    EXPECT_FALSE(r.shelf.IsInside());
    EXPECT_FALSE(r.ring.ActiveSelf());
    EXPECT_EQ(r.Books(), 0u);
    r.PlayerTo({0, 0, -5});
    r.s.Frames(2);
    EXPECT_FALSE(r.shelf.IsInside());
}

TEST(BookShelfDisplay, AssistantsAreServedOnlyWithinTheCapsuleRadius) {
    struct Case {
        float offset;  // from the shelf's position along x
        std::size_t offers;
    };
    // 1.2 is inside the volume (capsule radius plus the mover's) but outside the radius.
    const Case cases[] = {{0.0f, 2u}, {0.9f, 2u}, {1.2f, 0u}};
    for (const Case& c : cases) {
        // A fresh rig for each offset, so the log and the shelf's timing start from nothing.
        ShelfRig r;
        GameObject& assistant = r.s.Object("Assistant").Tag("Assistant").At({6, 0, 6});
        r.s.Add<CharacterMover>(assistant);
        OfferLog& log = r.s.Add<OfferLog>(assistant);
        r.s.Start();
        assistant.SetPosition(kShelfAt + glm::vec3(c.offset, 0, 0));
        r.s.Seconds(2.1);
        EXPECT_EQ(log.offers.size(), c.offers) << c.offset;
        for (const SicknessObject* s : log.offers) EXPECT_EQ(s, &r.anxiety.asset);
        EXPECT_EQ(r.Books(), 0u) << "the player is elsewhere";
        // The fill still has the value it started with. A player who leaves sets it to 0, so 1
        // here means that serving an assistant did not touch it.
        EXPECT_EQ(r.ringImage.fillAmount, 1.0f) << "assistants have no ring";

        // Once ended, a pickup does not resume without a new entry.
        assistant.SetPosition(kShelfAt);
        r.s.Seconds(2.1);
        // At offsets 0 and 0.9 the assistant is still being served, so two more intervals bring
        // the log from 2 to 4. At 1.2 the pickup has ended, and moving to the centre stays inside
        // the same volume, so no entry is raised and the log stays at 0.
        EXPECT_EQ(log.offers.size(), c.offers + (c.offers ? 2u : 0u)) << c.offset;
    }
}

TEST(BookShelfDisplay, AnAssistantLeavingMidIntervalGetsNothing) {
    ShelfRig r;
    GameObject& assistant = r.s.Object("Assistant").Tag("Assistant").At({6, 0, 6});
    r.s.Add<CharacterMover>(assistant);
    OfferLog& log = r.s.Add<OfferLog>(assistant);
    r.s.Start();
    assistant.SetPosition(kShelfAt);
    // Half an interval, so leaving now must discard a started offer and not merely prevent a new
    // one.
    r.s.Seconds(0.5);
    assistant.SetPosition({6, 0, 6});
    r.s.Seconds(2.0);
    EXPECT_TRUE(log.offers.empty());
}

}  // namespace
}  // namespace cs
