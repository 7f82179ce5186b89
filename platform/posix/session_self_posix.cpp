/*
 * Reports the machine's session of the calling process.
 */
#include "tv/platform/session_self.h"

#include "machine/machine.h"

namespace tv::platform {

uint32_t CurrentSessionId() {
    return machine::ProcessSession();
}

}  // namespace tv::platform
