// Linked with -Wl,--wrap=free: the calls of free() in the program's own objects (ByteBuffer's,
// and operator delete's of freed_memory_watch.cpp) come here, so their blocks are searched too.

#include <malloc.h>

#include "freed_memory_watch.h"

extern "C" void __real_free(void* pointer);

extern "C" void __wrap_free(void* pointer) {
    if (pointer != nullptr) {
        tv::contract::SearchFreedBlock(pointer, ::malloc_usable_size(pointer));
    }
    __real_free(pointer);
}

namespace {

[[maybe_unused]] const bool g_registered = (tv::contract::WatchEveryFree(), true);

}  // namespace
