#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/events/key_event_message.h"
#include "tv/platform/mailslot.h"

namespace tv {

// What the reader calls on its owner (TvWarden2's token list), on the reader's thread:
// rebuild the key list and give its number of entries, then the disconnect decision with
// that number (its result is not used).
struct EventListenerOwner {
    std::function<int()> refresh;
    std::function<int(int entries)> onTokenDisconnect;
};

// TvWarden2 reads key events; keyfill watches none.
enum class EventListenerForm { kWarden, kNone };

constexpr size_t kEventReadBufferSize = 128;

// What detectEvent works on; written once before the reader starts.
struct EventListenerStart {
    platform::Mailslot* mailslot = nullptr;
    const KeyEventConfig* config = nullptr;
    const EventListenerOwner* owner = nullptr;
};

// The reader: takes messages until the first valid one, calls the owner for it and ends;
// also ends when the mailslot is interrupted or a read fails. A failed read would fail again
// at once: a reader that retried would spin and could no longer be stopped, and the owner's
// poll finds every change without it. Prints "thread exiting..".
int detectEvent(const EventListenerStart& start);

// The key-event mailslot of a session and its reader thread.
class EventListener {
  public:
    // Creates the mailslot (messages up to the read buffer's size) and starts the reader;
    // nothing when the mailslot or the thread cannot be made.
    static std::unique_ptr<EventListener> Start(const std::string& mailslotName,
                                                const KeyEventConfig& config,
                                                EventListenerOwner owner);

    // Stop().
    ~EventListener();
    EventListener(const EventListener&) = delete;
    EventListener& operator=(const EventListener&) = delete;

    // Ends a waiting read and waits for the reader, also while it is in the owner's calls;
    // afterwards it touches neither the owner nor the mailslot. Call it before the owner
    // goes, from another thread than the reader and holding nothing the owner's calls take.
    void Stop();

  private:
    EventListener(std::unique_ptr<platform::Mailslot> mailslot, const KeyEventConfig& config,
                  EventListenerOwner owner);

    std::unique_ptr<platform::Mailslot> mailslot_;
    KeyEventConfig config_;
    EventListenerOwner owner_;
    EventListenerStart start_;
    std::thread reader_;
};

// TvWarden2: the mailslot "\\.\mailslot\tvwarden2_vonel\%09d" of the own session and its
// reader, with EventKey and the codes from the installation settings. Nothing when the form
// is kNone, a setting is missing, or the mailslot cannot be created: the owner's poll then
// finds every change alone.
std::unique_ptr<EventListener> StartEventListener(EventListenerForm form, EventListenerOwner owner);

}  // namespace tv
