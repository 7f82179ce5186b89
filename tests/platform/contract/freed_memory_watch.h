#pragma once

// Watches the heap blocks that this program frees through operator delete (strings, vectors,
// streams): while a watch is alive, every freed block is searched for the watched byte
// patterns, so a test sees a secret that was freed without a wipe.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace tv::contract {

class FreedMemoryWatch {
  public:
    // Patterns of at most 32 bytes; the watch keeps copies (no heap).
    FreedMemoryWatch(std::initializer_list<std::string_view> patterns);
    ~FreedMemoryWatch();
    FreedMemoryWatch(const FreedMemoryWatch&) = delete;
    FreedMemoryWatch& operator=(const FreedMemoryWatch&) = delete;

    // Freed blocks that held a pattern since the watch began.
    int Hits() const;
};

// For a wrapper of free() (freed_malloc_watch_posix.cpp, linked with -Wl,--wrap=free), so that
// blocks freed through free() are searched too: from the call on, every block is searched there
// once, also those of operator delete.
void WatchEveryFree();
void SearchFreedBlock(const void* block, size_t size);

// Zeroes what a test got, in stores the compiler keeps, before it is freed.
void WipeForTest(void* data, size_t size);

}  // namespace tv::contract
