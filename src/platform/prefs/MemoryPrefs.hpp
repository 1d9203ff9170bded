#pragma once
#include <map>

#include "platform/prefs/PrefsStore.hpp"

namespace cs {

/// A store that lives in memory only, for tests.
class MemoryPrefs final : public PrefsStore {
public:
    bool HasKey(std::string_view key) const override;
    std::int32_t GetInt(std::string_view key) const override;
    void SetInt(std::string_view key, std::int32_t value) override;
    float GetFloat(std::string_view key) const override;
    void SetFloat(std::string_view key, float value) override;
    void Flush() override { ++flushes_; }
    std::vector<Entry> All() const override;
    int FlushCount() const { return flushes_; }
    int WriteCount() const { return writes_; }

private:
    std::map<std::string, std::variant<std::int32_t, float>, std::less<>> values_;
    int flushes_ = 0;
    int writes_ = 0;
};

}  // namespace cs
