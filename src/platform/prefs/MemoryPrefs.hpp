#pragma once
#include "platform/prefs/PrefsStore.hpp"
#include "platform/prefs/PrefsTable.hpp"

namespace cs {

/// A store that lives in memory only: for tests, and for a game whose save folder cannot be
/// used at all (then `problem` says why, and nothing is saved).
class MemoryPrefs final : public PrefsStore {
public:
    explicit MemoryPrefs(std::string problem = {}) : problem_(std::move(problem)) {}

    bool HasKey(std::string_view key) const override;
    std::int32_t GetInt(std::string_view key) const override;
    void SetInt(std::string_view key, std::int32_t value) override;
    float GetFloat(std::string_view key) const override;
    void SetFloat(std::string_view key, float value) override;
    void Flush() override { ++flushes_; }
    std::vector<Entry> All() const override;
    std::string SaveProblem() const override { return problem_; }
    int FlushCount() const { return flushes_; }
    int WriteCount() const { return writes_; }

private:
    PrefsTable values_;
    std::string problem_;
    mutable std::set<std::string, std::less<>> kindWarned_;
    std::set<std::string, std::less<>> refused_;  // keys a non-finite value was refused for
    int flushes_ = 0;
    int writes_ = 0;
};

}  // namespace cs
