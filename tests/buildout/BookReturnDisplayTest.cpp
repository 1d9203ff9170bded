#include <gtest/gtest.h>

#include "buildout/BookReturnDisplay.hpp"
#include "buildout/BookShelfDisplay.hpp"
#include "therapists/TherapistRig.hpp"

namespace cs {
namespace {

using test::PlayerRig;
using test::TestSickness;

constexpr glm::vec3 kShelfAt{-6.5f, 0.0f, 2.0f};
constexpr glm::vec3 kCartAt{-6.5f, 0.0f, -3.0f};
constexpr glm::vec3 kAway{0.0f, 0.0f, -6.0f};

/// The player with a shelf of Anxiety and, well apart from it, the returns cart.
struct ReturnRig : PlayerRig {
    TestSickness anxiety{s, "Anxiety"};
    TestSickness insomnia{s, "Insomnia"};
    GameObject& shelfObject = s.Object("Shelf").At(kShelfAt);
    CapsuleCollider& shelfVolume = s.Add<CapsuleCollider>(shelfObject, [](CapsuleCollider& c) {
        c.isTrigger = true;
        c.radius = 1.0f;
        c.height = 2.0f;
    });
    BookShelfDisplay& shelf = s.Add<BookShelfDisplay>(shelfObject, [this](BookShelfDisplay& b) {
        b.sickType = &anxiety.asset;
        b.collider = &shelfVolume;
        b.pickupDuration = 0.5f;
    });
    GameObject& cartObject = s.Object("Cart").At(kCartAt);
    CapsuleCollider& cartVolume = s.Add<CapsuleCollider>(cartObject, [](CapsuleCollider& c) {
        c.isTrigger = true;
        c.radius = 0.8f;
        c.height = 2.0f;
    });
    BookReturnDisplay& cart =
        s.Add<BookReturnDisplay>(cartObject, [](BookReturnDisplay& b) { b.returnDuration = 0.4f; });

    ReturnRig() : PlayerRig(8) {}
    std::size_t Books() const { return player->pickedUpBooks.size(); }
    std::size_t Carried(const TestSickness& sickness) const {
        std::size_t n = 0;
        for (const GameObject* b : player->pickedUpBooks) n += b->Name() == sickness.asset.Name();
        return n;
    }
    void PlayerTo(glm::vec3 p) { playerObject.SetPosition(p); }
};

// A stack full of books nobody needs used to stay full for good: the shelf of the book that
// is needed refuses to add one. At the cart the books go back one per interval, and the shelf
// then hands out its book again.
TEST(BookReturnDisplay, AStackFullOfUnneededBooksIsEmptiedAtTheCartAndTheShelfServesAgain) {
    ReturnRig r;
    r.s.Start();
    EXPECT_EQ(r.cart.progressUi, &r.ringImage) << "the player's ring shows the interval";
    for (int i = 0; i < 3; ++i) r.player->AddBook(&r.insomnia.asset);  // pickupLimit 2: full
    ASSERT_EQ(r.Books(), 3u);
    r.PlayerTo(kShelfAt);
    r.s.Seconds(2.0);
    ASSERT_EQ(r.Carried(r.anxiety), 0u) << "the stuck state: a full stack takes nothing";

    r.PlayerTo(kCartAt);
    r.s.Frames(2);
    ASSERT_TRUE(r.cart.IsInside());
    r.s.Seconds(0.3);
    EXPECT_EQ(r.Books(), 3u) << "the ring fills first";
    EXPECT_GT(r.ringImage.fillAmount, 0.3f);
    r.s.Seconds(0.2);  // one interval of 0.4 s
    EXPECT_EQ(r.Books(), 2u);
    EXPECT_TRUE(r.player->isHolding) << "books remain in the hands";
    r.s.Seconds(0.4);
    EXPECT_EQ(r.Books(), 1u);

    // Keeping one, the player walks back: the shelf fills the stack with what is needed.
    r.PlayerTo(kShelfAt);
    r.s.Seconds(1.1);
    EXPECT_EQ(r.Carried(r.anxiety), 2u);
    EXPECT_EQ(r.Carried(r.insomnia), 1u);
    EXPECT_EQ(r.player->pickedUpBooks[0]->Parent(), r.slots[0]) << "the stack stays packed";
}

TEST(BookReturnDisplay, LeavingMidIntervalKeepsTheBookAndAnEmptyStackIsLeftAlone) {
    ReturnRig r;
    r.s.Start();
    r.player->AddBook(&r.insomnia.asset);
    r.PlayerTo(kCartAt);
    r.s.Seconds(0.3);
    r.PlayerTo(kAway);
    r.s.Frames(2);
    EXPECT_FALSE(r.cart.IsInside());
    EXPECT_EQ(r.ringImage.fillAmount, 0.0f);
    r.s.Seconds(1.0);
    EXPECT_EQ(r.Books(), 1u) << "the interrupted interval returns nothing";

    r.PlayerTo(kCartAt);
    r.s.Seconds(0.5);
    EXPECT_EQ(r.Books(), 0u);
    EXPECT_FALSE(r.player->isHolding);
    r.s.Seconds(1.0);
    EXPECT_EQ(r.ringImage.fillAmount, 0.0f) << "nothing left: the ring stays empty";
}

}  // namespace
}  // namespace cs
