#pragma once

// The key-arrival thread of a console session: a hidden window of its own that receives the
// system's HID device-interface notices (simulated machine: the machine's device notices) and
// hands them to KeyArrival.

#include <memory>

namespace tv {

class TokenList;

class KeyWindowThread {
  public:
    // Starts the thread; nothing when it cannot be started.
    static std::unique_ptr<KeyWindowThread> Start(TokenList& list);
    // Stop().
    ~KeyWindowThread();
    KeyWindowThread(const KeyWindowThread&) = delete;
    KeyWindowThread& operator=(const KeyWindowThread&) = delete;

    // Waits until the window exists or its creation failed, closes it and waits for the
    // thread to end. Call it from another thread than the key thread.
    void Stop();

    struct State;

  private:
    explicit KeyWindowThread(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace tv
