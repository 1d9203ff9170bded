/*
 * Keeps callbacks in subscription order, where a raise walks its own copy of the list and a flag
 * in each shared slot lets a removal reach that copy.
 */
#include "platform/scene/Notification.hpp"

#include <algorithm>

namespace cs {

Notification::Token Notification::Subscribe(std::function<void()> subscriber) {
    const Token token = nextToken_++;
    slots_.push_back(std::make_shared<Slot>(Slot{token, std::move(subscriber)}));
    return token;
}

// The flag is cleared before the erase because a raise under way still holds this slot in its
// snapshot.
void Notification::Unsubscribe(Token token) {
    const auto it = std::find_if(slots_.begin(), slots_.end(),
                                 [token](const auto& slot) { return slot->token == token; });
    if (it == slots_.end()) return;
    (*it)->subscribed = false;
    slots_.erase(it);
}

bool Notification::Subscribed(Token token) const {
    return std::any_of(slots_.begin(), slots_.end(),
                       [token](const auto& slot) { return slot->token == token; });
}

void Notification::Raise() {
    // Walk a snapshot: the list may change under the calls.
    const std::vector<std::shared_ptr<Slot>> snapshot = slots_;
    // An empty callable is skipped, since calling an empty std::function throws.
    for (const auto& slot : snapshot)
        if (slot->subscribed && slot->call) slot->call();
}

}  // namespace cs
