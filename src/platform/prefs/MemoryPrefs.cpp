#include "platform/prefs/MemoryPrefs.hpp"

namespace cs {

bool MemoryPrefs::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

std::int32_t MemoryPrefs::GetInt(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return 0;
    const auto* v = std::get_if<std::int32_t>(&it->second);
    return v ? *v : 0;
}

void MemoryPrefs::SetInt(std::string_view key, std::int32_t value) {
    ++writes_;
    values_.insert_or_assign(std::string(key), value);
}

float MemoryPrefs::GetFloat(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return 0.0f;
    const auto* v = std::get_if<float>(&it->second);
    return v ? *v : 0.0f;
}

void MemoryPrefs::SetFloat(std::string_view key, float value) {
    ++writes_;
    values_.insert_or_assign(std::string(key), value);
}

std::vector<PrefsStore::Entry> MemoryPrefs::All() const {
    std::vector<Entry> out;
    for (const auto& [k, v] : values_) out.push_back({k, v});
    return out;
}

}  // namespace cs
