/*
 * Decides what happens when a token disconnects. If the logon key's serial is still among the
 * first count serials of the token list, nothing happens. Otherwise the operation is logged and
 * the configured action runs: the workstation is locked, the session is logged off, or nothing is
 * done.
 */
#include "warden/disconnect_decision.h"

#include <algorithm>
#include <cstdio>

#include "base/ascii_text.h"
#include "core/session/leading_decimal.h"
#include "logprov.h"
#include "tv/platform/workstation.h"
#include "warden/token_list.h"

namespace tv {

// Each serial is printed in decimal and compared with tokenId ignoring case. With serials {1234,
// 5678}, count 1 and tokenId "5678", the result is false, because only the first entry is
// searched. A count below 1 always gives false.
bool LogonKeyPresent(const std::vector<uint32_t>& serials, int count, std::string_view tokenId) {
    if (count < 1) {
        return false;
    }
    const size_t limit = std::min(serials.size(), size_t(count));
    for (size_t i = 0; i < limit; ++i) {
        char text[16];
        std::snprintf(text, sizeof(text), "%u", unsigned(serials[i]));
        const std::string_view serial(text);
        if (EqualIgnoringCase(serial, tokenId)) {
            return true;
        }
    }
    return false;
}

int32_t SerialArgument(std::string_view tokenId) {
    return LeadingDecimalClamped32(tokenId);
}

int OnTokenDisconnect(const DisconnectDecision& decision, TokenList& list, int count) {
    // The entries are read under the list's rebuild mutex, which is let go before the action.
    if (LogonKeyPresent(list.Serials(), count, decision.logonKey.serial)) {
        return 0;
    }
    // The token id's text is passed through LeadingDecimalClamped32 before it goes to
    // SetTokenOpLog.
    const int32_t serial = SerialArgument(decision.logonKey.serial);
    const int slot = decision.logonKey.slot;
    switch (decision.action) {
        case DisconnectAction::Lock:
            SetTokenOpLog(kOperationLocked, serial, slot);
            for (int i = 0; i < kLockCalls; ++i) {
                platform::LockWorkStation();
            }
            break;
        case DisconnectAction::LogOff:
            SetTokenOpLog(kOperationLoggedOff, serial, slot);
            platform::LogOffSession();
            break;
        case DisconnectAction::None:
            break;
    }
    // The result is 1 whenever the key is absent, even for DisconnectAction::None, where nothing
    // is logged or done.
    return 1;
}

}  // namespace tv
