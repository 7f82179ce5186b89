#pragma once

// The binding job: finds the session in which a logon record's user has just logged on with the
// logon component, records the key there and starts the per-session programs.

#include <cstdint>
#include <string>
#include <string_view>

#include "service/logon_record.h"
#include "service/stop_signal.h"

namespace tv::service {

struct SessionJob {
    std::string szSid;
    std::string szDomain;  // takes no part in the matching
    std::string SerNr;
    int16_t SlotNo = 0;
};

struct BindingTimings {
    uint32_t passes = 100;
    uint32_t passPauseMs = 3500;
    uint32_t signalStartPauseMs = 3000;  // after TvSignal2 was started
};

inline constexpr BindingTimings kBindingTimings{};

SessionJob SessionJobFrom(LogonRecord record);

// A LogonTime this many seconds or more from the pass's moment is too old (or too new) to bind.
inline constexpr int64_t kLogonTimeFreshSeconds = 30;

// Whether a session's LogonTime lets a pass at `now` bind it: less than kLogonTimeFreshSeconds
// away, before or after. Unsigned, as any stored value may be far from now.
constexpr bool IsLogonTimeFresh(int64_t logonTime, int64_t now) {
    const uint64_t distance =
        now > logonTime ? uint64_t(now) - uint64_t(logonTime) : uint64_t(logonTime) - uint64_t(now);
    return distance < uint64_t(kLogonTimeFreshSeconds);
}

enum class TileKind { Local = 0, Remote = 1 };

// 1 when the account "domain\user" has the SID `sidText` (ignoring case), else 0.
int SessionUserMatchesSid(std::string_view user, std::string_view domain, std::string_view sidText);

// 1 when the user's last logon tile of that kind holds LogonComponentClassId, else 0. Systems
// older than Windows 8 keep the tiles under the keys ending in "7".
int IsLastTileProvider(std::string_view sidText, TileKind kind, bool olderSystem);

// Runs the passes and binds at most one session; returns 0. A set `stop` ends the passes at the
// next pause (the service is stopping).
int findusersession(const SessionJob& job, const BindingTimings& timings, const StopSignal& stop);

}  // namespace tv::service
