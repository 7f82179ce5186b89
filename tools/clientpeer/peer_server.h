#pragma once

// The sockets of the client-side peer of session S on the simulated machine:
//   $TV_MACHINE/channels/S/Tolvane2 (tolvn32)       token channel: one answer per request
//   $TV_MACHINE/channels/S/Tolvane2Evt (tolvnEv)    key notices, written to every reader
// The names in brackets are those of Windows before 8: by default the peer offers only the
// names of the machine's version when it starts listening, as a real client does.
//   $TV_MACHINE/clientpeer/S                        control datagrams from tvmachine
//                                                   (machine/device_notice.h): "connected" and
//                                                   "disconnected" become notices; "end" sends
//                                                   "RDTDisconnected" and stops the peer; a raw
//                                                   notice (raw_notice.h) is sent as asked

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client_peer.h"
#include "machine/unique_fd.h"
#include "raw_notice.h"

namespace tv::peer {

// Which channel names the peer offers: those of the machine's Windows version, or both.
enum class PeerNames { OfVersion, All };

class PeerServer {
  public:
    PeerServer(uint32_t session, PeerFault fault, PeerNames names = PeerNames::OfVersion);
    ~PeerServer();
    PeerServer(const PeerServer&) = delete;
    PeerServer& operator=(const PeerServer&) = delete;

    // Binds every socket; false when any cannot be bound.
    bool listen();
    // Serves until "end" arrives or stop() is called.
    void run();
    // From another thread or a signal handler.
    void stop();

    // Sends a notice to every connected reader of the key-notice channel.
    void sendNotice(std::string_view word);
    // Appends the time each notice is written, in microseconds since 1970, to FILE (for
    // benchmarks that time from there).
    void stampNoticesInto(std::string file) { noticeTimesFile_ = std::move(file); }

  private:
    void deliver(const std::optional<std::vector<uint8_t>>& notice);
    void accept(int listener, std::vector<machine::UniqueFd>& into);
    void serveToken(int fd);
    bool control();

    ClientPeer peer_;
    uint32_t session_;
    PeerNames names_;
    std::vector<std::string> paths_;
    std::string noticeTimesFile_;
    std::vector<machine::UniqueFd> tokenListeners_, noticeListeners_, tokenClients_, noticeClients_;
    machine::UniqueFd control_;
    machine::UniqueFd stopRead_, stopWrite_;
};

}  // namespace tv::peer
