#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace cs {

/// A parameterless notification. Subscribers are called in the order they subscribed; each
/// subscription is named by the token Subscribe returns. A subscriber may subscribe or
/// unsubscribe anyone (itself included) while it is being called: one that leaves during a
/// raise is not called later in that raise, and one that joins waits for the next raise.
class Notification {
public:
    using Token = int;  // 0 is never handed out

    Token Subscribe(std::function<void()> subscriber);
    /// Removes the subscription; an unknown or already removed token does nothing.
    void Unsubscribe(Token token);
    /// Calls every current subscriber once, in subscription order.
    void Raise();

    std::size_t Count() const { return slots_.size(); }
    bool Subscribed(Token token) const;

private:
    struct Slot {
        Token token = 0;
        std::function<void()> call;
        bool subscribed = true;
    };
    // Shared so that a raise in progress keeps a slot (and its callable) alive while the slot
    // removes itself from the list.
    std::vector<std::shared_ptr<Slot>> slots_;
    Token nextToken_ = 1;
};

}  // namespace cs
