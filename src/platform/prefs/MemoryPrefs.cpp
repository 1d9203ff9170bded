/*
 * Serves preferences from a table in memory, leaving conversion between kinds and the refusal of
 * non-finite floats to the base class helpers. A missing key reads as zero, and nothing is
 * inserted for it.
 */
#include "platform/prefs/MemoryPrefs.hpp"

namespace cs {

bool MemoryPrefs::HasKey(std::string_view key) const {
    return values_.Find(key) != nullptr;
}

std::int32_t MemoryPrefs::GetInt(std::string_view key) const {
    const Value* value = values_.Find(key);
    return value ? AsInt(key, *value, kindWarned_) : 0;
}

void MemoryPrefs::SetInt(std::string_view key, std::int32_t value) {
    ++writes_;
    values_.Set(key, value);
}

float MemoryPrefs::GetFloat(std::string_view key) const {
    const Value* value = values_.Find(key);
    return value ? AsFloat(key, *value, kindWarned_) : 0.0f;
}

void MemoryPrefs::SetFloat(std::string_view key, float value) {
    // Returning here leaves both the stored value and the write count untouched by a refused
    // float.
    if (!Storable(key, value, refused_)) return;
    ++writes_;
    values_.Set(key, value);
}

std::vector<PrefsStore::Entry> MemoryPrefs::All() const {
    std::vector<Entry> out;
    out.reserve(values_.Size());
    values_.ForEach([&](std::string_view key, const Value& value) {
        out.push_back({std::string(key), value});
    });
    return out;
}

}  // namespace cs
