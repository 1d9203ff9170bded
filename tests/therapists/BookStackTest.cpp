#include <gtest/gtest.h>

#include <algorithm>

#include "therapists/TherapistRig.hpp"

namespace cs {
namespace {

using test::PlayerRig;
using test::TestSickness;

// The stack's invariant after every operation: book i sits in slot i, at the slot's origin.
void ExpectPacked(const PlayerRig& r) {
    const auto& books = r.player->pickedUpBooks;
    for (std::size_t i = 0; i < books.size(); ++i) {
        ASSERT_NE(books[i], nullptr);
        EXPECT_EQ(books[i]->Parent(), r.slots[i]) << "book " << i;
        EXPECT_EQ(books[i]->LocalPosition(), glm::vec3(0.0f)) << "book " << i;
    }
}

TEST(BookStack, TakesUpToPickupLimitPlusOneOrStopsAtItsSlots) {
    struct Case {
        int limit, slots, held;
    };
    const Case cases[] = {{2, 5, 3}, {5, 2, 2}, {0, 3, 1}, {4, 5, 5}, {3, 0, 0}};
    for (const Case& c : cases) {
        PlayerRig r(c.slots);
        TestSickness anxiety(r.s, "Anxiety");
        r.s.Start();
        r.player->pickupLimit = c.limit;
        for (int i = 0; i < 8; ++i) r.player->AddBook(&anxiety.asset);
        EXPECT_EQ(static_cast<int>(r.player->pickedUpBooks.size()), c.held)
            << "limit " << c.limit << ", slots " << c.slots;
        EXPECT_EQ(r.player->isHolding, c.held > 0);
        ExpectPacked(r);
        for (const GameObject* b : r.player->pickedUpBooks) {
            EXPECT_EQ(b->Name(), "Anxiety") << "named by the asset, not its display text";
            EXPECT_TRUE(b->ActiveInHierarchy());
            EXPECT_EQ(b->Children().size(), 3u);
        }
    }
}

TEST(BookStack, TheTopmostMatchingBookIsTakenAndTheRestRepacked) {
    PlayerRig r;
    TestSickness a(r.s, "Anxiety"), b(r.s, "Insomnia");
    r.s.Start();
    r.player->pickupLimit = 4;
    r.player->AddBook(&a.asset);
    r.player->AddBook(&b.asset);
    r.player->AddBook(&a.asset);
    const std::vector<Ref<GameObject>> before = r.player->pickedUpBooks;

    // Using A takes the top A.
    ASSERT_TRUE(r.player->UseBookAndReOrder(&a.asset));
    EXPECT_EQ(r.player->pickedUpBooks, (std::vector<Ref<GameObject>>{before[0], before[1]}));
    EXPECT_EQ(before[2]->Parent(), &r.hand);
    ExpectPacked(r);
    EXPECT_TRUE(r.player->isHolding);

    // Using B from A, B, A leaves A, A: the upper A drops from slot 2 to slot 1.
    PlayerRig r2;
    TestSickness a2(r2.s, "Anxiety"), b2(r2.s, "Insomnia");
    r2.s.Start();
    r2.player->pickupLimit = 4;
    for (auto* s : {&a2.asset, &b2.asset, &a2.asset}) r2.player->AddBook(s);
    const std::vector<Ref<GameObject>> stack = r2.player->pickedUpBooks;
    ASSERT_TRUE(r2.player->UseBookAndReOrder(&b2.asset));
    EXPECT_EQ(r2.player->pickedUpBooks, (std::vector<Ref<GameObject>>{stack[0], stack[2]}));
    EXPECT_EQ(stack[2]->Parent(), r2.slots[1]);
    ExpectPacked(r2);
}

TEST(BookStack, UsingASicknessNotCarriedChangesNothing) {
    PlayerRig r;
    TestSickness a(r.s, "Anxiety"), other(r.s, "Heartbreak");
    SicknessObject lowercase;  // names compare exactly, case included
    lowercase.SetName("anxiety");
    r.s.Start();
    r.player->AddBook(&a.asset);
    const std::vector<Ref<GameObject>> before = r.player->pickedUpBooks;

    EXPECT_FALSE(r.player->UseBookAndReOrder(&other.asset));
    EXPECT_FALSE(r.player->UseBookAndReOrder(&lowercase));
    EXPECT_FALSE(r.player->UseBookAndReOrder(nullptr));
    EXPECT_EQ(r.player->pickedUpBooks, before);
    EXPECT_TRUE(r.player->isHolding);
    ExpectPacked(r);

    // An already empty stack lets go of the hands.
    ASSERT_TRUE(r.player->UseBookAndReOrder(&a.asset));
    EXPECT_FALSE(r.player->isHolding);
    r.player->isHolding = true;
    EXPECT_FALSE(r.player->UseBookAndReOrder(&a.asset));
    EXPECT_FALSE(r.player->isHolding);
}

TEST(BookStack, ReadingFliesTheBookToTheHandAndTurnsThePageTenTimes) {
    PlayerRig r;
    TestSickness a(r.s, "Anxiety");
    r.s.Start();
    r.player->AddBook(&a.asset);
    GameObject& book = *r.player->pickedUpBooks[0];
    ASSERT_TRUE(r.player->UseBookAndReOrder(&a.asset));
    EXPECT_EQ(book.Parent(), &r.hand);

    const glm::quat turned = QuatFromEuler({0, -180, -50});
    const Ref<GameObject> read = &book;
    int turns = 0;
    bool wasTurned = false;
    double goneAt = -1.0;
    // The pose of the book's last frame.
    GameObject* parent = nullptr;
    glm::vec3 position{1.0f};
    glm::quat coverA{}, coverB{}, page{};
    for (int frame = 1; frame <= 360 && goneAt < 0; ++frame) {
        r.s.Frames(1);
        if (!read) {
            goneAt = frame / 60.0;
            break;
        }
        parent = read->Parent();
        position = read->LocalPosition();
        coverA = read->Child(0)->LocalRotation();
        coverB = read->Child(1)->LocalRotation();
        page = read->Child(2)->LocalRotation();
        const bool isTurned = test::SameRotation(page, turned);
        if (isTurned && !wasTurned) ++turns;
        wasTurned = isTurned;
    }
    EXPECT_EQ(turns, 10);
    // 0.3 s flight + 10 × 0.4 s, plus a frame for each zero-length snap back.
    EXPECT_GT(goneAt, 4.25);
    EXPECT_LT(goneAt, 4.6);
    EXPECT_TRUE(r.hand.Children().empty()) << "a read book goes";
    EXPECT_EQ(parent, &r.hand) << "read in the hand slot";
    EXPECT_LT(glm::length(position), 1e-5f);
    EXPECT_TRUE(test::SameRotation(coverB, QuatFromEuler({0, -180, 105})));
    EXPECT_TRUE(test::SameRotation(coverA, QuatFromEuler({0, -180, 90})));
    // The page's last snap back flat comes in the frame the book goes: the turn count, which
    // needs it flat between turns, shows the rest.
}

TEST(BookStack, AnAddedBookPulsesItsSlot) {
    PlayerRig r;
    TestSickness a(r.s, "Anxiety");
    r.s.Start();
    r.player->AddBook(&a.asset);
    float peak = 0.0f;
    for (int i = 0; i < 45; ++i) {
        r.s.Frames(1);
        peak = std::max(peak, r.slots[0]->LocalScale().x);
    }
    EXPECT_FLOAT_EQ(peak, 1.4f);
    EXPECT_EQ(r.slots[0]->LocalScale(), glm::vec3(1.0f));
    EXPECT_EQ(r.player->pickedUpBooks[0]->LocalScale(), glm::vec3(1.0f))
        << "the slot, not the book";
}

TEST(BookStack, ASlotPulseEndsAtScaleOneEvenWhenItsBookMovesOnMidPulse) {
    // The book is used while its slot is still growing: the slot must shrink back, and the
    // hand it moved to must not be scaled.
    {
        PlayerRig r;
        TestSickness a(r.s, "Anxiety");
        r.s.Start();
        r.player->AddBook(&a.asset);
        r.s.Frames(6);
        ASSERT_GT(r.slots[0]->LocalScale().x, 1.05f);
        ASSERT_TRUE(r.player->UseBookAndReOrder(&a.asset));
        r.s.Frames(60);
        EXPECT_EQ(r.slots[0]->LocalScale(), glm::vec3(1.0f));
        EXPECT_EQ(r.hand.LocalScale(), glm::vec3(1.0f));
    }
    // A re-pack moves the upper book down a slot mid-pulse: the slot it left shrinks back too.
    {
        PlayerRig r;
        TestSickness a(r.s, "Anxiety"), b(r.s, "Insomnia");
        r.s.Start();
        r.player->AddBook(&a.asset);
        r.player->AddBook(&b.asset);
        r.s.Frames(6);
        ASSERT_TRUE(r.player->UseBookAndReOrder(&a.asset));
        r.s.Frames(60);
        for (GameObject* slot : r.slots) EXPECT_EQ(slot->LocalScale(), glm::vec3(1.0f));
        EXPECT_EQ(r.hand.LocalScale(), glm::vec3(1.0f));
    }
}

// A book re-packed while its old slot or its new one is mid-pulse takes the new slot's pose at
// scale 1; it must not keep the pulse's scale while carried.
TEST(BookStack, ABookRepackedMidPulseIsCarriedAtScaleOne) {
    for (int frames : {4, 12, 22}) {
        PlayerRig r;
        TestSickness a(r.s, "Anxiety"), b(r.s, "Insomnia");
        r.s.Start();
        r.player->pickupLimit = 4;
        r.player->AddBook(&a.asset);
        r.s.Frames(frames);  // slot 0 pulses from here on, slot 1 pulses from the next book
        r.player->AddBook(&b.asset);
        r.s.Frames(5);
        ASSERT_NE(r.slots[1]->LocalScale().x, 1.0f);
        GameObject* upper = r.player->pickedUpBooks[1];
        upper->SetLocalEuler({0.0f, 30.0f, 0.0f});  // and a pose of its own
        ASSERT_TRUE(r.player->UseBookAndReOrder(&a.asset));
        ASSERT_EQ(upper->Parent(), r.slots[0]);
        EXPECT_EQ(upper->LocalScale(), glm::vec3(1.0f)) << frames;
        EXPECT_TRUE(test::SameRotation(upper->LocalRotation(), glm::quat(1, 0, 0, 0))) << frames;
        r.s.Frames(60);
        EXPECT_NEAR(upper->LossyScale().x, 1.0f, 1e-5f) << frames;
        ExpectPacked(r);
    }
}

// However many books are read, none stays behind: the world holds as many objects as before.
TEST(BookStack, EveryReadBookGoesSoNothingPilesUpUnderTheHand) {
    PlayerRig r;
    TestSickness a(r.s, "Anxiety");
    r.s.Start();
    const std::size_t objects = r.s.world().ObjectCount();
    for (int round = 1; round <= 3; ++round) {
        r.player->AddBook(&a.asset);
        ASSERT_TRUE(r.player->UseBookAndReOrder(&a.asset));
        r.s.Seconds(5.0);
        EXPECT_TRUE(r.hand.Children().empty()) << round;
        EXPECT_EQ(r.s.world().ObjectCount(), objects) << round;
    }
}

}  // namespace
}  // namespace cs
