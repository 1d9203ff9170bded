/*
 * Covers a list of callbacks that are subscribed for a token, called in order by Raise() and
 * removed by token. Each callback appends its name to a list, which shows who was called and when,
 * including when callbacks change the list or raise again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/Notification.hpp"

namespace cs {
namespace {

using Calls = std::vector<std::string>;

TEST(Notification, CallsSubscribersInOrderUntilTheyLeave) {
    Notification n;
    Calls calls;
    const auto a = n.Subscribe([&] { calls.push_back("a"); });
    const auto b = n.Subscribe([&] { calls.push_back("b"); });
    // The token is dropped on purpose of nothing else: the subscription stays until it is removed
    // by token.
    n.Subscribe([&] { calls.push_back("c"); });
    EXPECT_NE(a, 0);
    EXPECT_NE(a, b);
    n.Raise();
    n.Unsubscribe(b);
    n.Unsubscribe(b);  // twice is harmless
    // No subscription gets token 0, so 0 can stand for "not subscribed" and removing it does
    // nothing.
    n.Unsubscribe(0);
    n.Raise();
    EXPECT_EQ(calls, (Calls{"a", "b", "c", "a", "c"}));
    EXPECT_EQ(n.Count(), 2u);
    EXPECT_TRUE(n.Subscribed(a));
    EXPECT_FALSE(n.Subscribed(b));
}

TEST(Notification, ChangesMadeDuringARaiseAreSafeAndTakeEffectAsPromised) {
    Notification n;
    Calls calls;
    Notification::Token self = 0;
    Notification::Token later = 0;
    // The callable owns a string it reads after removing itself: it must still be alive.
    self = n.Subscribe([&, word = std::string("self")] {
        n.Unsubscribe(self);
        calls.push_back(word);
    });
    n.Subscribe([&] {
        calls.push_back("dropper");
        n.Unsubscribe(later);  // a later subscriber leaves before its turn: not called
        n.Subscribe([&] { calls.push_back("newcomer"); });  // waits for the next raise
    });
    later = n.Subscribe([&] { calls.push_back("later"); });

    n.Raise();
    EXPECT_EQ(calls, (Calls{"self", "dropper"}));
    calls.clear();
    n.Raise();
    EXPECT_EQ(calls, (Calls{"dropper", "newcomer"}));
}

TEST(Notification, ARaiseFromInsideACallCompletesBeforeTheOuterOneGoesOn) {
    Notification n;
    Calls calls;
    bool nested = false;
    n.Subscribe([&] {
        calls.push_back("first");
        if (!nested) {
            nested = true;
            n.Raise();
        }
    });
    n.Subscribe([&] { calls.push_back("second"); });
    n.Raise();
    // The outer raise calls first, the nested one then runs first and second to the end, and only
    // then does the outer one reach second.
    EXPECT_EQ(calls, (Calls{"first", "first", "second", "second"}));
}

}  // namespace
}  // namespace cs
