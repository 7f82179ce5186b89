#pragma once

// The point of TvWarden2: after every change of the key list, is the logon key still there?
// When it is not, the operation is recorded through Logprov and the configured action runs.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/session/session_token_values.h"
#include "warden/disconnect_action.h"

namespace tv {

class TokenList;

// Process-wide values, set on the UI thread before any caller of the decision exists.
struct DisconnectDecision {
    TokenValues logonKey;
    DisconnectAction action = DisconnectAction::Lock;
};

constexpr int kOperationLocked = 3;
constexpr int kOperationLoggedOff = 2;
constexpr int kLockCalls = 5;

// Whether one of the first `count` serials, printed as "%u", equals the token id ignoring
// ASCII case. The token id stays as read, without an ANSI conversion: only ASCII digits can
// match a serial anyway.
bool LogonKeyPresent(const std::vector<uint32_t>& serials, int count, std::string_view tokenId);

// The serial number argument of SetTokenOpLog: the token id read as a decimal number, held
// within the 32-bit signed range.
int32_t SerialArgument(std::string_view tokenId);

// 0: the logon key is among the first `count` entries of the list. 1: it is not, and the
// action (possibly none) has run.
int OnTokenDisconnect(const DisconnectDecision& decision, TokenList& list, int count);

}  // namespace tv
