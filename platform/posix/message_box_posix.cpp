// A message box of the simulated machine: recorded on the desktop, then waiting on its answer
// socket until `tvmachine desktop answer` picks one of its buttons.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "machine/desktop.h"
#include "machine/unique_fd.h"
#include "machine/unix_address.h"
#include "tv/platform/message_box.h"
#include "tv/platform/session_self.h"

namespace tv::platform {
namespace {

constexpr std::string_view kAnswerPrefix = "answer ";

machine::UniqueFd BindAnswerSocket(const std::string& path) {
    sockaddr_un address{};
    if (!machine::FillUnixAddress(path, address)) {
        return {};
    }
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    machine::UniqueFd socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!socket.valid() ||
        ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        return {};
    }
    return socket;
}

// The next answer naming one of the box's buttons; 0 when the socket fails.
int WaitForAnswer(int socket, const std::vector<int>& buttons) {
    for (;;) {
        char datagram[64];
        const ssize_t got = ::recv(socket, datagram, sizeof(datagram), 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return 0;
        }
        std::string_view text(datagram, size_t(got));
        if (text.substr(0, kAnswerPrefix.size()) != kAnswerPrefix) {
            continue;
        }
        text.remove_prefix(kAnswerPrefix.size());
        int button = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), button);
        if (error == std::errc() && end == text.data() + text.size() &&
            std::find(buttons.begin(), buttons.end(), button) != buttons.end()) {
            return button;
        }
    }
}

}  // namespace

int ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                   unsigned type) {
    machine::MessageBoxRecord box;
    box.number = machine::NextDesktopNumber();
    if (box.number == 0) {
        return 0;
    }
    box.session = CurrentSessionId();
    box.pid = ::getpid();
    box.owner = WindowNumber(owner);
    box.type = type;
    box.caption = caption;
    box.text = text;
    // The socket is bound before the box is shown, so an answer to a listed box always lands.
    const std::string socketPath = machine::BoxSocketPath(box.number);
    machine::UniqueFd socket = BindAnswerSocket(socketPath);
    if (!socket.valid() || !machine::WriteBox(box)) {
        ::unlink(socketPath.c_str());
        return 0;
    }
    box.answer = WaitForAnswer(socket.get(), machine::BoxButtons(type));
    box.state = machine::BoxState::Answered;
    machine::WriteBox(box);
    ::unlink(socketPath.c_str());
    return box.answer;
}

}  // namespace tv::platform
