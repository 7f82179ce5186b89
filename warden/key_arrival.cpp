/*
 * Decides what one device notice means for the key list: only arrivals and completed removals
 * whose interface name carries both identifiers pass, and after the key pause the list is updated
 * under the detect mutex. Removals also run the disconnect decision.
 */
#include "warden/key_arrival.h"

#include <string>

#include "base/ascii_text.h"
#include "tv/platform/clock.h"
#include "warden/token_list.h"

namespace tv {

bool IsKeyInterfaceName(std::string_view interfaceName) {
    // Lower-casing first makes the match ignore case, so "VID_0E50&PID_0002" matches too.
    const std::string lower = LowerAscii(interfaceName);
    return lower.find("vid_0e50") != std::string::npos &&
           lower.find("pid_0002") != std::string::npos;
}

KeyArrival::KeyArrival(TokenList& list)
    : list_(list), detectMutex_(platform::NamedMutex::Create(kDetectMutexName)) {}

bool KeyArrival::OnDeviceChange(uint32_t event, std::string_view interfaceName) {
    if ((event != kDeviceArrival && event != kDeviceRemoveComplete) ||
        !IsKeyInterfaceName(interfaceName)) {
        return false;
    }
    // The system reports the interface before the key's library sees the key settled.
    platform::SleepMs(list_.timings().keyPauseMs);
    // When the detect mutex could not be made the pointer is null, and the list then works without
    // it.
    platform::NamedMutex* detect = detectMutex_ ? &*detectMutex_ : nullptr;
    if (event == kDeviceArrival) {
        list_.AddTokensOnArrival(detect);
        return false;
    }
    list_.RefreshTokensOnRemoval(detect);
    // The decision checks every entry left after the removal refresh, since the count is read from
    // the list itself.
    return OnTokenDisconnect(list_.decision(), list_, list_.EntryCount()) == 1;
}

}  // namespace tv
