// Holds a named mutex of its session for a while, as another program of the session does
// mid-exchange: mutex_holder NAME MS READY_FILE. READY_FILE is written once the mutex is held.

#include <cstdio>
#include <cstdlib>

#include "tv/platform/clock.h"
#include "tv/platform/named_mutex.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: mutex_holder NAME MS READY_FILE\n");
        return 2;
    }
    auto mutex = tv::platform::NamedMutex::Create(argv[1]);
    if (!mutex) {
        return 1;
    }
    tv::platform::MutexLock lock(*mutex);
    std::FILE* ready = std::fopen(argv[3], "w");
    if (ready == nullptr) {
        return 1;
    }
    std::fclose(ready);
    tv::platform::SleepMs(uint32_t(std::atoi(argv[2])));
    return 0;
}
