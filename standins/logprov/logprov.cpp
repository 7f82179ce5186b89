// Stand-in for the event-provider DLL: writes each operation as an information event of the
// source "Logprov" whose event id is the operation and whose texts are the serial number and
// the slot number. On the simulated machine that is a line of the machine's event log.

#include "logprov.h"

#include <string>

#include "tv/platform/event_log.h"

namespace {

constexpr char kSource[] = "Logprov";

}  // namespace

extern "C" TV_LOGPROV_API int SetTokenOpLog(int operation, int serial, int slot) {
    return tv::platform::WriteEventLog(kSource, tv::platform::EventType::Information,
                                       uint32_t(operation),
                                       {std::to_string(serial), std::to_string(slot)})
               ? 1
               : 0;
}
