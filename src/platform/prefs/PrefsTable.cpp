#include "platform/prefs/PrefsTable.hpp"

namespace cs {

PrefsTable::PrefsTable(std::size_t keys)
    : arena_(std::make_unique<std::byte[]>(keys * kBytesPerKey)),  // zeroed: touched now, once
      resource_(arena_.get(), keys * kBytesPerKey),
      values_(&resource_) {}

const PrefsTable::Value* PrefsTable::Find(std::string_view key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

void PrefsTable::Set(std::string_view key, const Value& value) {
    const auto it = values_.lower_bound(key);
    if (it != values_.end() && it->first == key)
        it->second = value;
    else
        values_.emplace_hint(it, key, value);  // the key's text is made in the arena too
}

}  // namespace cs
