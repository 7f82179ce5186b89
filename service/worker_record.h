#pragma once

// The intake's input, owned by whoever starts the intake: the UDP socket (server mode) or the
// stop event (folder-watcher mode). The intake never closes either; its owner ends it through
// them (interrupting the socket's wait, setting the event).

#include <memory>

#include "service/stop_signal.h"
#include "tv/platform/udp_socket.h"

namespace tv::service {

struct WorkerRecord {
    std::unique_ptr<platform::UdpSocket> socket;
    std::unique_ptr<StopSignal> stopEvent;
};

}  // namespace tv::service
