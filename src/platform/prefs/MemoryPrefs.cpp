#include "platform/prefs/MemoryPrefs.hpp"

namespace cs {

bool MemoryPrefs::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

std::int32_t MemoryPrefs::GetInt(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? 0 : AsInt(key, it->second, kindWarned_);
}

void MemoryPrefs::SetInt(std::string_view key, std::int32_t value) {
    ++writes_;
    values_.insert_or_assign(std::string(key), value);
}

float MemoryPrefs::GetFloat(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? 0.0f : AsFloat(key, it->second, kindWarned_);
}

void MemoryPrefs::SetFloat(std::string_view key, float value) {
    if (!Storable(key, value, refused_)) return;
    ++writes_;
    values_.insert_or_assign(std::string(key), value);
}

std::vector<PrefsStore::Entry> MemoryPrefs::All() const {
    std::vector<Entry> out;
    for (const auto& [k, v] : values_) out.push_back({k, v});
    return out;
}

}  // namespace cs
