#include "platform/scene/ContentName.hpp"

#include <mutex>
#include <set>

namespace cs {

const std::string* ContentName::Intern(std::string_view text) {
    if (text.empty()) return nullptr;
    // Never destroyed: a name read during static destruction must still be there. Content has
    // a few hundred names; the set's nodes keep their addresses as it grows.
    static auto* names = new std::set<std::string, std::less<>>;
    static std::mutex lock;
    const std::scoped_lock hold(lock);
    auto it = names->find(text);
    if (it == names->end()) it = names->emplace(text).first;
    return &*it;
}

}  // namespace cs
