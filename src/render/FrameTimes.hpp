#pragma once
#include <array>
#include <cstdint>

namespace cs {

/// Frame durations kept as a histogram of 0.1 ms bins, so a long session costs no memory and
/// recording a frame never allocates; percentiles come back to the bin's upper edge.
class FrameTimes {
public:
    void Add(double milliseconds);
    std::uint64_t Count() const { return count_; }
    /// The duration below which `fraction` (0..1) of the frames fell; 0 with no frames.
    double Percentile(double fraction) const;
    double Worst() const { return worst_; }

private:
    static constexpr int kBins = 2000;  // up to 200 ms; longer frames share the last bin
    static constexpr double kBinMs = 0.1;
    std::array<std::uint32_t, kBins> bins_{};
    std::uint64_t count_ = 0;
    double worst_ = 0.0;
};

}  // namespace cs
