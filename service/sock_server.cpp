#include "service/sock_server.h"

#include <array>
#include <cstdio>

#include "service/intake_datagram.h"
#include "tv/platform/loopback.h"
#include "tv/platform/sessions.h"
#include "tv/platform/udp_port_owner.h"

namespace tv::service {
namespace {

constexpr uint32_t kReadableWaitMs = 3000;

}  // namespace

int SockServer(WorkerRecord& worker, JobQueue& jobs) {
    platform::UdpSocket& socket = *worker.socket;
    // A taken port ends the server silently; the service runs on without an intake.
    if (!socket.BindLoopbackExclusive(kIntakePort)) {
        return 0;
    }
    std::array<uint8_t, kIntakeBufferBytes> buffer{};
    for (;;) {
        const platform::WaitResult wait = socket.WaitReadable(kReadableWaitMs);
        if (wait == platform::WaitResult::kFailed) {
            break;
        }
        if (wait == platform::WaitResult::kTimeout) {
            continue;
        }
        buffer.fill(0);
        const platform::ReceiveResult received = socket.Receive(buffer.data(), buffer.size());
        if (received.status != platform::ReceiveStatus::kReceived) {
            continue;
        }
        const IntakeActions actions{
            [&] {
                return platform::UdpPortOwnerIsLocalSystem(
                    received.sender, {platform::LoopbackAddress(), kIntakePort});
            },
            [](uint32_t session) { return platform::SessionUserIsAdministrator(session); },
            [&](LogonRecord record) { return jobs.Submit(SessionJobFrom(std::move(record))); },
        };
        auto answer = HandleDatagram(std::span(buffer.data(), received.length), actions);
        std::fflush(stdout);
        if (answer) {
            socket.SendTo(received.sender, answer->data(), answer->size());
        }
    }
    return 0;
}

}  // namespace tv::service
