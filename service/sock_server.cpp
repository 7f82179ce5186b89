#include "service/sock_server.h"

#include <array>
#include <cstdio>

#include "service/intake_datagram.h"
#include "service/service_base.h"
#include "tv/platform/loopback.h"
#include "tv/platform/sessions.h"
#include "tv/platform/udp_port_owner.h"
#include "tv/platform/wait.h"

namespace tv::service {

int SockServer(WorkerRecord& worker, JobQueue& jobs) {
    platform::UdpSocket& socket = *worker.socket;
    // A taken port ends the server; the console stays silent, the event log says why no
    // logon is bound.
    if (!socket.BindLoopbackExclusive(kIntakePort)) {
        ReportFailure("bind", socket.error());
        return 0;
    }
    std::array<uint8_t, kIntakeBufferBytes> buffer{};
    for (;;) {
        // Waits on the datagram or the owner's interrupt alone, so an idle server never wakes.
        if (socket.WaitReadable(platform::kWaitForever) != platform::WaitResult::kReadable) {
            break;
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
