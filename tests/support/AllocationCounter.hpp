#pragma once
// Counts heap allocations made through operator new. Linked into a program, AllocationCounter.cpp
// replaces the global operator new, so every new, make_unique and container growth counts.
#include <cstdint>

namespace cs::test {

/// Allocations made so far by the calling thread (other threads, such as the store's writer,
/// count on their own).
std::uint64_t AllocationsOnThisThread();

/// While on, each allocation on this thread prints its call stack to standard error: how a
/// bench finds where a frame allocates. Returns the setting before.
bool TraceAllocations(bool on);

/// Allocations made on this thread since construction.
class AllocationScope {
public:
    AllocationScope() : start_(AllocationsOnThisThread()) {}
    std::uint64_t Count() const { return AllocationsOnThisThread() - start_; }

private:
    std::uint64_t start_;
};

}  // namespace cs::test
