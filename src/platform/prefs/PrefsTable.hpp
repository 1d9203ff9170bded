#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <variant>

namespace cs {

/// The store's keys and values in memory, sorted by key. Keys are never removed, so their nodes
/// (and the text of keys too long to sit inside one) are cut from an arena made with the table:
/// the first write of a key (a purchase, a hire) takes no heap allocation on the frame's thread
/// until the arena is spent, and then one bigger block.
class PrefsTable {
public:
    using Value = std::variant<std::int32_t, float>;

    /// Room for this many keys before the arena takes a block from the heap: a whole clinic's
    /// progress is a few dozen.
    static constexpr std::size_t kDefaultKeys = 256;
    /// What a key costs in the arena: its node and, for a long key, its text.
    static constexpr std::size_t kBytesPerKey = 128;

    explicit PrefsTable(std::size_t keys = kDefaultKeys);
    PrefsTable(const PrefsTable&) = delete;
    PrefsTable& operator=(const PrefsTable&) = delete;

    /// Null when the key is absent.
    const Value* Find(std::string_view key) const;
    void Set(std::string_view key, const Value& value);
    std::size_t Size() const { return values_.size(); }

    /// Every key with its value, in key order.
    template <class Fn>
    void ForEach(Fn&& fn) const {
        for (const auto& [key, value] : values_) fn(std::string_view(key), value);
    }

private:
    std::unique_ptr<std::byte[]> arena_;
    std::pmr::monotonic_buffer_resource resource_;
    std::pmr::map<std::pmr::string, Value, std::less<>> values_;
};

}  // namespace cs
