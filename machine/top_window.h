#pragma once

// Top-level windows of the simulated machine as other processes of the session reach them by
// class name, the counterpart of FindWindowW + SendMessageW(WM_CLOSE): the window's owner binds
// an AF_UNIX SOCK_SEQPACKET socket at $TV_MACHINE/windows/S/<class name lower-cased> and holds
// an flock on "<that path>.lock" while it lives. A sender connects, writes "close" and reads
// until the owner closes the connection, which the owner does once it has handled the close.
// Internal to the posix backend and the programs' posix shells.

#include <cstdint>
#include <string>
#include <string_view>

#include "machine/unique_fd.h"

namespace tv::machine {

class TopWindowEndpoint {
  public:
    // Binds the window of the calling process's session; isOpen() is false when another live
    // process holds a window of that class or the socket cannot be made.
    explicit TopWindowEndpoint(std::string_view className);
    ~TopWindowEndpoint();
    TopWindowEndpoint(const TopWindowEndpoint&) = delete;
    TopWindowEndpoint& operator=(const TopWindowEndpoint&) = delete;

    bool isOpen() const { return socket_.valid(); }

    // The listening socket, readable when a sender connects (for a message loop).
    int descriptor() const { return socket_.get(); }

    // Takes one waiting sender: its connection when it asked for the close (closed by its
    // owner once the close has been handled), else an invalid one.
    UniqueFd acceptClose();

  private:
    std::string path_;
    UniqueFd lock_;
    UniqueFd socket_;
};

class MessageLoop;

// A main window's close on the loop: when the endpoint is open, a close request quits the loop
// with 0 and its connection goes to `handled`, which the owner resets once its teardown is done
// (the sender returns then).
void QuitLoopOnClose(MessageLoop& loop, TopWindowEndpoint& endpoint, UniqueFd& handled);

// Sends the close to the window of that class in the calling process's session and returns
// once its owner has handled it; false when there is no such window.
bool SendCloseToTopWindow(std::string_view className);

}  // namespace tv::machine
