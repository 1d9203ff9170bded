/*
 * Counts frames into fixed bins and finds a percentile by walking them from the shortest up.
 */
#include "render/FrameTimes.hpp"

#include <algorithm>
#include <cmath>

namespace cs {

void FrameTimes::Add(double milliseconds) {
    milliseconds = std::max(milliseconds, 0.0);
    // Capped before the cast, so a huge duration cannot overflow the int; 12.34 ms lands in bin
    // 123.
    const auto bin = static_cast<int>(std::min(milliseconds / kBinMs, double{kBins - 1}));
    ++bins_[static_cast<std::size_t>(bin)];
    ++count_;
    worst_ = std::max(worst_, milliseconds);
}

double FrameTimes::Percentile(double fraction) const {
    if (count_ == 0) return 0.0;
    const auto wanted = static_cast<std::uint64_t>(
        std::ceil(std::clamp(fraction, 0.0, 1.0) * static_cast<double>(count_)));
    std::uint64_t seen = 0;
    for (int i = 0; i < kBins; ++i) {
        seen += bins_[static_cast<std::size_t>(i)];
        // At least one frame is wanted, so fraction 0 skips empty leading bins.
        if (seen >= std::max<std::uint64_t>(wanted, 1))
            return i == kBins - 1 ? worst_ : std::min((i + 1) * kBinMs, worst_);
    }
    return worst_;
}

}  // namespace cs
