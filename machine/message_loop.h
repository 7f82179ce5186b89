#pragma once

// The message loop of the programs' Linux shells, the counterpart of a Win32 thread's message
// queue: posted messages, timers and the descriptors of the machine's window endpoints, notice
// sockets and desktop commands, all dispatched on the thread that runs the loop. It sleeps in
// one epoll_wait until something is due, so an idle program wakes only for its timers.
// Used by the posix backend and the programs' posix shells.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "machine/unique_fd.h"

namespace tv::machine {

class MessageLoop {
  public:
    // The loop of the constructing thread: Current() on that thread finds it.
    MessageLoop();
    ~MessageLoop();
    MessageLoop(const MessageLoop&) = delete;
    MessageLoop& operator=(const MessageLoop&) = delete;

    // The loop of the calling thread, or null.
    static MessageLoop* Current();

    // Runs `task` on the loop's thread, after the messages posted before it (PostMessageW).
    // Any thread.
    void Post(std::function<void()> task);

    // A timer of (window, id), as SetTimer: fires every `ms` until killed; setting it again
    // replaces it and starts its period anew. Any thread.
    void SetTimer(uintptr_t window, uintptr_t id, uint32_t ms, std::function<void()> onTimer);
    void KillTimer(uintptr_t window, uintptr_t id);
    // Every timer of a window (its destruction).
    void KillTimers(uintptr_t window);

    // `onReadable` runs on the loop's thread whenever `fd` can be read (level-triggered), until
    // Unwatch. The caller keeps the descriptor open meanwhile.
    bool Watch(int fd, std::function<void()> onReadable);
    void Unwatch(int fd);

    // Dispatches until Quit; returns its code (the WM_QUIT wParam). Runs on the constructing
    // thread.
    int Run();
    // PostQuitMessage: the loop ends once the message being handled returns. Any thread.
    void Quit(int code);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The loop of the calling thread, made on first use as a Win32 thread's queue is.
MessageLoop& ThreadMessageLoop();

}  // namespace tv::machine
