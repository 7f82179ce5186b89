/*
 * Runs the client peer's sockets in a single poll loop. listen binds the token and notice
 * listeners for the chosen channel names plus one datagram control socket, and records each path
 * so the destructor can unlink it. run then waits on the stop pipe, the control socket, the
 * listeners and the token clients, and answers each readable token client through ClientPeer.
 * Notice clients are never polled; deliver writes each notice to all of them. Call listen before
 * run; stop only writes one byte to a pipe, which is why a signal handler can call it.
 */
#include "peer_server.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/channel/rdt_channel.h"
#include "machine/device_notice.h"
#include "machine/machine.h"
#include "machine/unix_address.h"
#include "tv/platform/windows_version.h"

namespace tv::peer {
namespace {

using machine::UniqueFd;

// Windows 8 and later, then before 8.
constexpr const char* kTokenChannels[] = {"Tolvane2", "tolvn32"};
// Indexed like kTokenChannels: listen pairs entry i of both tables, so entry 0 of each is the
// Windows 8 name.
constexpr const char* kNoticeChannels[] = {"Tolvane2Evt", "tolvnEv"};
// A raw notice's request holds the largest message in hexadecimal and every option.
constexpr size_t kMaxControl = 4096;
constexpr int kBacklog = 8;

// Returns an invalid fd on any failure. A stale socket file is unlinked first because bind fails
// on an existing path. Folder creation errors are ignored and surface at bind. Only SOCK_SEQPACKET
// sockets listen; datagram sockets are just bound.
UniqueFd BoundSocket(const std::string& path, int type) {
    sockaddr_un address;
    if (!machine::FillUnixAddress(path, address)) {
        return {};
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    ::unlink(path.c_str());
    UniqueFd fd(::socket(AF_UNIX, type | SOCK_CLOEXEC, 0));
    if (!fd.valid()) {
        return {};
    }
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        (type == SOCK_SEQPACKET && ::listen(fd.get(), kBacklog) != 0)) {
        return {};
    }
    return fd;
}

}  // namespace

// The pipe is non-blocking so stop() cannot block a signal handler when the pipe is full; if pipe2
// fails both ends stay invalid and listen returns false.
PeerServer::PeerServer(uint32_t session, PeerFault fault, PeerNames names)
    : peer_(session, fault), session_(session), names_(names) {
    int stopPipe[2];
    if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        stopRead_.reset(stopPipe[0]);
        stopWrite_.reset(stopPipe[1]);
    }
}

// Every path that bound is removed, including those bound before a later bind made listen fail.
PeerServer::~PeerServer() {
    for (const auto& path : paths_) {
        ::unlink(path.c_str());
    }
}

// With OfVersion only the index matching the running version is bound; with All both are. For
// example, before Windows 8 index 0 is skipped and only tolvn32 and tolvnEv are bound. The lambda
// stores a listener in the given vector, or in control_ when into is null.
bool PeerServer::listen() {
    const std::string folder = machine::MachinePath("channels/" + std::to_string(session_));
    auto bind = [&](const std::string& path, int type, std::vector<UniqueFd>* into) {
        UniqueFd fd = BoundSocket(path, type);
        if (!fd.valid()) {
            return false;
        }
        paths_.push_back(path);
        if (into != nullptr) {
            into->push_back(std::move(fd));
        } else {
            control_ = std::move(fd);
        }
        return true;
    };
    const bool win8 = platform::IsWindows8OrLater();
    for (size_t i = 0; i < std::size(kTokenChannels); ++i) {
        const bool namesOfWin8 = i == 0;
        if (names_ == PeerNames::OfVersion && namesOfWin8 != win8) {
            continue;
        }
        if (!bind(folder + "/" + kTokenChannels[i], SOCK_SEQPACKET, &tokenListeners_) ||
            !bind(folder + "/" + kNoticeChannels[i], SOCK_SEQPACKET, &noticeListeners_)) {
            return false;
        }
    }
    // The control socket is bound last; listen also fails here when the stop pipe could not be
    // made.
    return bind(machine::ClientPeerControlPath(session_), SOCK_DGRAM, nullptr) && stopRead_.valid();
}

void PeerServer::stop() {
    char byte = 1;
    // The result is ignored: if the pipe is full, a stop byte is already waiting.
    [[maybe_unused]] ssize_t ignored = ::write(stopWrite_.get(), &byte, 1);
}

void PeerServer::accept(int listener, std::vector<UniqueFd>& into) {
    UniqueFd fd(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
    if (fd.valid()) {
        into.push_back(std::move(fd));
    }
}

void PeerServer::serveToken(int fd) {
    std::vector<uint8_t> request(kMaxChannelMessage);
    ssize_t got = ::recv(fd, request.data(), request.size(), MSG_DONTWAIT);
    if (got <= 0) {
        // recv 0 means the client closed; EAGAIN and EINTR keep the client, and any other error
        // drops it.
        if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
            std::erase_if(tokenClients_,
                          [fd](const UniqueFd& client) { return client.get() == fd; });
        }
        return;
    }
    // When there is no answer (a silent fault or a request not understood), nothing is sent and
    // the client stays connected.
    auto answer = peer_.answer(std::span(request.data(), size_t(got)));
    if (answer) {
        ::send(fd, answer->data(), answer->size(), MSG_NOSIGNAL);
    }
}

void PeerServer::sendNotice(std::string_view word) {
    deliver(peer_.notice(word));
}

void PeerServer::deliver(const std::optional<std::vector<uint8_t>>& notice) {
    if (!notice) {
        return;
    }
    const auto written = std::chrono::system_clock::now();
    // A reader that has gone is dropped.
    std::erase_if(noticeClients_, [&](const UniqueFd& fd) {
        // A reader that would block gets EAGAIN, is kept, and misses only this notice.
        return ::send(fd.get(), notice->data(), notice->size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
               (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN);
    });
    // The file is reopened for append on each notice, and a stamp is written even when no reader
    // is connected.
    if (!noticeTimesFile_.empty()) {
        std::ofstream(noticeTimesFile_, std::ios::app)
            << std::chrono::duration_cast<std::chrono::microseconds>(written.time_since_epoch())
                   .count()
            << '\n';
    }
}

bool PeerServer::control() {
    char text[kMaxControl];
    ssize_t got = ::recv(control_.get(), text, sizeof text, MSG_DONTWAIT);
    if (got <= 0) {
        return true;
    }
    // The whole datagram is compared, so a trailing newline makes a word unknown.
    std::string_view word(text, size_t(got));
    if (word == "end") {
        sendNotice("RDTDisconnected");
        return false;
    }
    if (word == "connected" || word == "disconnected") {
        sendNotice(word);
    } else if (auto raw = ParseRawNotice(word)) {
        // An unsealed raw notice goes out as its bytes alone; a sealed one that peer_.notice
        // cannot make is dropped by deliver.
        deliver(raw->unsealed ? raw->plaintext : peer_.notice(raw->plaintext, raw->form));
    }
    return true;
}

void PeerServer::run() {
    for (;;) {
        // The set is rebuilt each pass so newly accepted clients join it. Layout: 0 stop, 1
        // control, then token listeners, notice listeners, then token clients from firstClient.
        std::vector<pollfd> fds;
        fds.push_back({stopRead_.get(), POLLIN, 0});
        fds.push_back({control_.get(), POLLIN, 0});
        for (const UniqueFd& fd : tokenListeners_)
            fds.push_back({fd.get(), POLLIN, 0});
        for (const UniqueFd& fd : noticeListeners_)
            fds.push_back({fd.get(), POLLIN, 0});
        const size_t firstClient = fds.size();
        // This is a snapshot, because serveToken may erase from tokenClients_ and shift its
        // indices while the loop runs.
        std::vector<int> tokenClients;
        for (const UniqueFd& fd : tokenClients_)
            tokenClients.push_back(fd.get());
        for (int fd : tokenClients)
            fds.push_back({fd, POLLIN, 0});
        // EINTR, as from a signal, retries; a stop written by the handler is then seen at fds[0].
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Stop takes precedence over every other ready descriptor.
        if (fds[0].revents != 0) {
            return;
        }
        // Readers that connected before a notice was asked for get it.
        size_t i = 2;
        for (const UniqueFd& fd : tokenListeners_) {
            if (fds[i++].revents != 0) {
                accept(fd.get(), tokenClients_);
            }
        }
        for (const UniqueFd& fd : noticeListeners_) {
            if (fds[i++].revents != 0) {
                accept(fd.get(), noticeClients_);
            }
        }
        if (fds[1].revents != 0 && !control()) {
            return;
        }
        // Clients accepted in this pass are not in the snapshot and are served from the next pass.
        for (size_t c = 0; c < tokenClients.size(); ++c) {
            if (fds[firstClient + c].revents != 0) {
                serveToken(tokenClients[c]);
            }
        }
    }
}

}  // namespace tv::peer
