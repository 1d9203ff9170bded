#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cs {

/// The persistent key-value store of 32-bit ints and floats that holds all saved progress.
class PrefsStore {
public:
    using Value = std::variant<std::int32_t, float>;
    struct Entry {
        std::string key;
        Value value;
    };

    virtual ~PrefsStore() = default;
    virtual bool HasKey(std::string_view key) const = 0;
    /// Absent: 0. A float is rounded to the nearest int (saturated), and the key logged once.
    virtual std::int32_t GetInt(std::string_view key) const = 0;
    virtual void SetInt(std::string_view key, std::int32_t value) = 0;
    /// Absent: 0.0. An int is converted, and the key logged once.
    virtual float GetFloat(std::string_view key) const = 0;
    /// A value that is not a finite number (NaN, an infinity) is refused: the key keeps its last
    /// value, and the first refusal for each key is logged.
    virtual void SetFloat(std::string_view key, float value) = 0;
    /// Asks for every write to be made durable; never waits on the disk.
    virtual void Flush() = 0;
    /// Every key with its value, sorted by key (for the state dump).
    virtual std::vector<Entry> All() const = 0;
    /// The end of a frame (the runtime calls it after each world step): a store that saves on a
    /// thread of its own wakes it here for the frame's writes rather than in each write.
    virtual void EndFrame() {}

    /// Blocks until every write so far is durable or has failed; true when saved. For quitting.
    virtual bool WaitSaved() { return SaveProblem().empty(); }
    /// Empty while progress is being saved; otherwise why not (for the exit status and the
    /// player's message).
    virtual std::string SaveProblem() const { return {}; }

protected:
    /// A stored value read as the other kind: converted, never 0 for a non-zero value; the first
    /// such read of each key is logged (a store written by an older or damaged build).
    static std::int32_t AsInt(std::string_view key, const Value& value,
                              std::set<std::string, std::less<>>& warned);
    static float AsFloat(std::string_view key, const Value& value,
                         std::set<std::string, std::less<>>& warned);
    /// Whether `value` may be stored under `key`: finite. A refusal is logged once per key.
    static bool Storable(std::string_view key, float value,
                         std::set<std::string, std::less<>>& refused);
};

}  // namespace cs
