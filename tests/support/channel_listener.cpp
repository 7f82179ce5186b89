/*
 * Serves one channel over a Unix seqpacket socket under the test machine. The constructor binds
 * and listens, makes a stop pipe and only then starts serve on a BoundedThread. That thread polls
 * the pipe, the listener and every accepted client, passes each received packet to respond and
 * sends back any answer. The destructor wakes the thread through the pipe and joins it within the
 * bound before it closes the descriptors and removes the socket file.
 */
#include "channel_listener.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "test_machine.h"

namespace tv::test {

ChannelListener::ChannelListener(uint32_t session, const std::string& name, Respond respond)
    : path_(TestMachine() + "/channels/" + std::to_string(session) + "/" + name),
      respond_(std::move(respond)) {
    // Parent folders are made and any socket file left at this path is removed first, since bind
    // fails on a path that already exists.
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
    ::unlink(path_.c_str());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof(address.sun_path) - 1);
    listener_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    ::listen(listener_, 8);
    if (::pipe2(stop_, O_CLOEXEC) != 0) {
        stop_[0] = stop_[1] = -1;
    }
    thread_.emplace([this] { serve(); });
}

ChannelListener::~ChannelListener() {
    char byte = 1;
    [[maybe_unused]] ssize_t ignored = ::write(stop_[1], &byte, 1);
    thread_->Join("the channel listener to stop");
    ::close(listener_);
    ::close(stop_[0]);
    ::close(stop_[1]);
    ::unlink(path_.c_str());
}

void ChannelListener::serve() {
    std::vector<int> clients;
    for (;;) {
        std::vector<pollfd> fds{{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (int fd : clients)
            fds.push_back({fd, POLLIN, 0});
        // Slot 0 is the stop pipe, slot 1 the listener and the rest are clients; any event on the
        // pipe, or a poll error, ends the loop.
        if (::poll(fds.data(), fds.size(), -1) < 0 || fds[0].revents != 0) {
            break;
        }
        if (fds[1].revents != 0) {
            clients.push_back(::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC));
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            // Each recv takes one whole packet of up to 2048 bytes.
            std::vector<uint8_t> request(2048);
            ssize_t got = ::recv(fds[i].fd, request.data(), request.size(), 0);
            if (got <= 0) {
                ::close(fds[i].fd);
                std::erase(clients, fds[i].fd);
                continue;
            }
            request.resize(size_t(got));
            // Counted before respond runs, so requests() also counts requests that got no answer.
            ++requests_;
            if (auto answer = respond_(std::move(request))) {
                ::send(fds[i].fd, answer->data(), answer->size(), MSG_NOSIGNAL);
            }
        }
    }
    for (int fd : clients) {
        ::close(fd);
    }
}

}  // namespace tv::test
