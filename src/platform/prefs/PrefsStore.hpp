#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cs {

/// The persistent key-value store of 32-bit ints and floats that holds all saved progress.
class PrefsStore {
public:
    struct Entry {
        std::string key;
        std::variant<std::int32_t, float> value;
    };

    virtual ~PrefsStore() = default;
    virtual bool HasKey(std::string_view key) const = 0;
    /// Absent (or stored as a float): 0.
    virtual std::int32_t GetInt(std::string_view key) const = 0;
    virtual void SetInt(std::string_view key, std::int32_t value) = 0;
    /// Absent (or stored as an int): 0.0.
    virtual float GetFloat(std::string_view key) const = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;
    /// Makes every write durable now.
    virtual void Flush() = 0;
    /// Every key with its value, sorted by key (for the state dump).
    virtual std::vector<Entry> All() const = 0;
};

}  // namespace cs
