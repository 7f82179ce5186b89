/*
 * Starts per-session programs from the service's folder and ends them by image name through the
 * platform's process calls; the warden and signal stops share one search over the process list.
 */
#include "service/programs_in_session.h"

#include <string>

#include "base/ascii_text.h"
#include "tv/platform/paths.h"
#include "tv/platform/processes.h"

namespace tv::service {
namespace {

uint32_t StopProgramInSession(std::string_view image, uint32_t session) {
    auto processes = platform::EnumerateProcesses();
    if (!processes) {
        return kProcessListFailed;
    }
    // A process is skipped when its image differs (ignoring case) or, when a session is given, its
    // session differs; one that cannot be opened lets the search go on to the next match.
    for (const auto& process : *processes) {
        if (!EqualIgnoringCase(process.image, image) ||
            (session != 0 && process.session != session)) {
            continue;
        }
        if (platform::EndProcessRemotely(process.id) != platform::EndProcessResult::CannotOpen) {
            // At most one process is ended, whether or not that succeeded.
            break;
        }
    }
    return 0;
}

}  // namespace

uint32_t StartProgramInSession(std::string_view image, uint32_t session) {
    const std::string path = platform::JoinPath(platform::OwnExecutableFolder(), image);
    return platform::StartProgramInSession(path, session) ? 0 : kStartFailed;
}

int EndProcessRemotely(uint32_t processId) {
    return platform::EndProcessRemotely(processId) == platform::EndProcessResult::Ended ? 1 : 0;
}

uint32_t StopWardenInSession(uint32_t session) {
    return StopProgramInSession(kWardenImage, session);
}

uint32_t StopSignalInSession(uint32_t session) {
    return StopProgramInSession(kSignalImage, session);
}

}  // namespace tv::service
