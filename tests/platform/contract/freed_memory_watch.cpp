/*
 * Replaces the global operator new and delete so each block carries its size in a header. Every
 * block freed while a FreedMemoryWatch is alive is searched for the watch's patterns, one hit per
 * block. The patterns, the watching flag and the hit count are globals, so one watch is live at a
 * time and a new one resets them. When free() is wrapped, WatchEveryFree hands the search to the
 * wrapper, which takes the size from the allocator.
 */
#include "freed_memory_watch.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tv::contract {
namespace {

constexpr size_t kMaxPatterns = 4;
// Patterns beyond the fourth are dropped, and longer ones keep only their first 32 bytes.
constexpr size_t kMaxPatternBytes = 32;
// Each block starts with its size, so a delete without a size still knows what to search.
constexpr size_t kHeader = alignof(std::max_align_t) > sizeof(size_t) ? alignof(std::max_align_t)
                                                                      : sizeof(size_t);

struct Pattern {
    unsigned char bytes[kMaxPatternBytes];
    size_t size;
};

Pattern g_patterns[kMaxPatterns];
size_t g_patternCount = 0;
std::atomic<bool> g_watching{false};
std::atomic<bool> g_everyFreeWatched{false};
std::atomic<int> g_hits{0};

// True as soon as any pattern occurs anywhere in the block.
bool HoldsPattern(const unsigned char* block, size_t size) {
    for (size_t p = 0; p < g_patternCount; ++p) {
        const Pattern& pattern = g_patterns[p];
        if (std::search(block, block + size, pattern.bytes, pattern.bytes + pattern.size) !=
            block + size) {
            return true;
        }
    }
    return false;
}

// The header, the larger of alignof(max_align_t) and sizeof(size_t), keeps the returned pointer
// aligned; with 16 and 8 it is 16 bytes.
void* Allocate(size_t size) {
    auto* base = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (base == nullptr) {
        throw std::bad_alloc();
    }
    std::memcpy(base, &size, sizeof size);
    return base + kHeader;
}

void Free(void* pointer) {
    if (pointer == nullptr) {
        return;
    }
    auto* base = static_cast<unsigned char*>(pointer) - kHeader;
    // When free() is wrapped, the std::free below searches the block, so searching here as well
    // would count it twice.
    if (!g_everyFreeWatched.load()) {
        size_t size = 0;
        std::memcpy(&size, base, sizeof size);
        SearchFreedBlock(base + kHeader, size);
    }
    std::free(base);
}

}  // namespace

// Empty patterns are skipped; hits restart at zero before watching begins.
FreedMemoryWatch::FreedMemoryWatch(std::initializer_list<std::string_view> patterns) {
    g_patternCount = 0;
    for (std::string_view pattern : patterns) {
        if (g_patternCount < kMaxPatterns && !pattern.empty()) {
            Pattern& slot = g_patterns[g_patternCount++];
            slot.size = std::min(pattern.size(), kMaxPatternBytes);
            std::memcpy(slot.bytes, pattern.data(), slot.size);
        }
    }
    g_hits = 0;
    g_watching = true;
}

FreedMemoryWatch::~FreedMemoryWatch() {
    g_watching = false;
}

void WatchEveryFree() {
    g_everyFreeWatched = true;
}

void SearchFreedBlock(const void* block, size_t size) {
    if (g_watching.load() && HoldsPattern(static_cast<const unsigned char*>(block), size)) {
        ++g_hits;
    }
}

int FreedMemoryWatch::Hits() const {
    return g_hits.load();
}

// Volatile stores keep the zeroing of memory about to be freed from being optimized away.
void WipeForTest(void* data, size_t size) {
    volatile auto* p = static_cast<unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        p[i] = 0;
    }
}

}  // namespace tv::contract

void* operator new(size_t size) {
    return tv::contract::Allocate(size);
}
void* operator new[](size_t size) {
    return tv::contract::Allocate(size);
}
// The nothrow form returns null instead of throwing.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return tv::contract::Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* pointer) noexcept {
    tv::contract::Free(pointer);
}
void operator delete[](void* pointer) noexcept {
    tv::contract::Free(pointer);
}
// Sized deletes ignore the size and read it from the header.
void operator delete(void* pointer, size_t) noexcept {
    tv::contract::Free(pointer);
}
void operator delete[](void* pointer, size_t) noexcept {
    tv::contract::Free(pointer);
}
