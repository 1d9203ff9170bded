/*
 * Suggests the nearest known name for a misspelt one by counting single-letter edits to each
 * candidate.
 */
#include "platform/services/Spelling.hpp"

#include <algorithm>
#include <cctype>

namespace cs {
namespace {

std::size_t EditDistance(std::string_view a, std::string_view b) {
    // One row of the edit table is enough: row[j] is the distance to b's first j letters, and diag
    // keeps the value a step overwrites. "cat" to "cart" gives 1; "teh" to "the" gives 2.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diag = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (same ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

}  // namespace

std::string DidYouMean(std::string_view word, const std::vector<std::string_view>& candidates) {
    std::string_view best;
    std::size_t bestDistance = 3;  // more edits than this is a different word, not a typo
    for (std::string_view c : candidates) {
        const std::size_t d = EditDistance(word, c);
        // Strictly less, so the earlier of two equally close candidates wins.
        if (d < bestDistance) {
            bestDistance = d;
            best = c;
        }
    }
    return best.empty() ? std::string{} : " (did you mean \"" + std::string(best) + "\"?)";
}

}  // namespace cs
