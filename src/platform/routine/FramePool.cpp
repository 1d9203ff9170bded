#include "platform/routine/FramePool.hpp"

#include <array>
#include <new>
#include <vector>

#include <sanitizer/asan_interface.h>

namespace cs {
namespace {

constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = 512;  // frames up to 8 KiB are pooled (a few routines' are big)
constexpr std::size_t kChunkBytes = std::size_t{64} * 1024;
// Chunks on cache-line boundaries: a 64-byte frame is then exactly one line.
constexpr std::align_val_t kChunkAlign{64};

struct FreeNode {
    FreeNode* next;
};

// Frames are carved from large chunks, without a heap header each, so a frame of resumes
// walks memory densely. The pools are never destroyed: a routine ending during static
// destruction must still find them.
struct Pools {
    std::array<FreeNode*, kClasses> heads{};
    std::vector<void*> chunks;  // kept so leak checkers see them as reachable
    char* cursor = nullptr;
    std::size_t left = 0;

    void* Carve(std::size_t bytes) {
        if (left < bytes) {
            // The chunk's tail is left unused; it is smaller than the largest pooled frame.
            cursor = static_cast<char*>(::operator new(kChunkBytes, kChunkAlign));
            chunks.push_back(cursor);
            left = kChunkBytes;
        }
        void* p = cursor;
        cursor += bytes;
        left -= bytes;
        return p;
    }
};

Pools& pools() {
    static Pools* p = new Pools;
    return *p;
}

std::size_t ClassOf(std::size_t size) {
    return (size + kGrain - 1) / kGrain;
}

}  // namespace

void* FramePool::Allocate(std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (c >= kClasses) return ::operator new(size);
    Pools& p = pools();
    FreeNode*& head = p.heads[c];
    if (head) {
        FreeNode* node = head;
        ASAN_UNPOISON_MEMORY_REGION(node, c * kGrain);
        head = node->next;
        return node;
    }
    return p.Carve(c * kGrain);
}

void FramePool::Release(void* p, std::size_t size) noexcept {
    const std::size_t c = ClassOf(size);
    if (c >= kClasses) {
        ::operator delete(p);
        return;
    }
    auto* node = static_cast<FreeNode*>(p);
    node->next = pools().heads[c];
    pools().heads[c] = node;
    // A freed block stays off limits to the address sanitizer until it is handed out again.
    ASAN_POISON_MEMORY_REGION(node, c * kGrain);
}

}  // namespace cs
