#pragma once

#include <future>

#include "core/channel/rdt_channel.h"
#include "tv/platform/named_mutex.h"

namespace tv::test {

// True when another thread can take TvRemoteConnection at once: no exchange left it held.
inline bool ExchangeMutexFree() {
    return std::async(std::launch::async,
                      [] {
                          auto mutex = platform::NamedMutex::Create(kExchangeMutexName);
                          if (!mutex || mutex->Wait(0) != platform::MutexWait::Owned) {
                              return false;
                          }
                          mutex->Release();
                          return true;
                      })
        .get();
}

}  // namespace tv::test
