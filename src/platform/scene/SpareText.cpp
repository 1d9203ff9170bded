#include "platform/scene/SpareText.hpp"

#include <algorithm>
#include <vector>

namespace cs {
namespace {

constexpr std::size_t kKept = 64;

// Never destroyed: a component freed during static destruction still gives its text back.
std::vector<std::string>& Kept() {
    static auto* kept = [] {
        auto* v = new std::vector<std::string>;
        v->reserve(kKept);
        return v;
    }();
    return *kept;
}

}  // namespace

std::string SpareText::Copy(const std::string& text) {
    std::vector<std::string>& kept = Kept();
    // Even a short text takes a kept buffer: the component may be given a longer one later (a
    // patient's label gets its line after it is made).
    if (kept.empty()) return text;
    const auto largest = std::max_element(
        kept.begin(), kept.end(),
        [](const std::string& a, const std::string& b) { return a.capacity() < b.capacity(); });
    std::iter_swap(largest, kept.end() - 1);
    std::string out = std::move(kept.back());
    kept.pop_back();
    out.assign(text);
    return out;
}

void SpareText::GiveBack(std::string& text) noexcept {
    std::vector<std::string>& kept = Kept();
    if (text.capacity() <= std::string().capacity() || kept.size() >= kKept) return;
    text.clear();
    kept.push_back(std::move(text));  // within the reserved room: no allocation, no throw
}

}  // namespace cs
