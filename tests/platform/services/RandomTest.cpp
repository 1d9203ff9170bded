/*
 * Pins down how a seeded Random draws: integer ranges include both ends, an empty or reversed
 * range yields its minimum, and equal seeds give equal sequences as long as both generators get
 * the same calls in the same order.
 */
#include <climits>
#include <map>

#include <gtest/gtest.h>

#include "platform/services/Random.hpp"

namespace cs {
namespace {

TEST(RandomTest, RangeInclusiveReachesBothEndsAndNothingBeyond) {
    struct Case {
        int min, max;
    };
    for (const Case c : {Case{1, 3}, Case{-2, 2}, Case{0, 1}, Case{7, 7}}) {
        Random random(42);
        std::map<int, int> seen;
        // Scaled by the span so that each value can expect about 600 hits: {-2, 2} has 5 values
        // and draws 3000 times.
        const int draws = 600 * (c.max - c.min + 1);
        for (int i = 0; i < draws; ++i) ++seen[random.RangeInclusive(c.min, c.max)];
        EXPECT_EQ(seen.begin()->first, c.min);
        EXPECT_EQ(seen.rbegin()->first, c.max);
        EXPECT_EQ(static_cast<int>(seen.size()), c.max - c.min + 1);
        for (const auto& [value, count] : seen) EXPECT_GT(count, 450) << value;  // ~600 each
    }
}

TEST(RandomTest, EmptyOrReversedRangeGivesItsMinimum) {
    Random random(3);
    EXPECT_EQ(random.RangeInclusive(5, 2), 5);
    EXPECT_EQ(random.Range(2.5f, 1.0f), 2.5f);
    const int wide = random.RangeInclusive(INT_MIN, INT_MAX);  // no overflow in the span
    EXPECT_GE(wide, INT_MIN);
}

TEST(RandomTest, SameSeedSameSequenceAndFloatsStayInRange) {
    Random a(9), b(9);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(a.RangeInclusive(0, 1000), b.RangeInclusive(0, 1000));
        const float f = a.Range(-1.5f, 2.0f);
        EXPECT_EQ(f, b.Range(-1.5f, 2.0f));
        EXPECT_GE(f, -1.5f);
        EXPECT_LE(f, 2.0f);
        const float v = a.Value();
        // The result is dropped, but the call keeps b's calls matched with a's for the next round.
        b.Value();
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
    // Drawing from a alone puts the two out of step, so equality below must come from Seed.
    const int next = a.RangeInclusive(0, 1 << 30);
    a.Seed(9);
    b.Seed(9);
    EXPECT_EQ(a.RangeInclusive(0, 1 << 30), b.RangeInclusive(0, 1 << 30));
    (void)next;
}

}  // namespace
}  // namespace cs
