/*
 * Runs the reader thread of a key-event mailslot. Start creates the mailslot, builds the listener
 * on the heap and launches detectEvent on it. detectEvent blocks in reads until one message passes
 * CheckKeyEventMessage, then calls the owner's refresh and onTokenDisconnect once. Stop interrupts
 * the read and joins the thread, and the destructor does the same. The thread reaches the
 * mailslot, config and owner only through start_, which points into the listener's own members.
 */
#include "core/events/event_listener.h"

#include <cstdio>
#include <system_error>

#include "core/events/key_event_mailslots.h"
#include "tv/platform/clock.h"
#include "tv/platform/session_self.h"

namespace tv {

int detectEvent(const EventListenerStart& start) {
    uint8_t buffer[kEventReadBufferSize];
    for (;;) {
        const platform::MailslotReadResult read = start.mailslot->Read(buffer, sizeof(buffer));
        // A dropped message is passed over and the read is repeated.
        if (read.status == platform::MailslotReadStatus::kDropped) {
            continue;
        }
        // Interrupted, or an error that a new read would meet again at once.
        if (read.status != platform::MailslotReadStatus::kMessage) {
            break;
        }
        // Invalid, stale or foreign messages are ignored; either accepted code leads to the same
        // owner calls.
        if (!CheckKeyEventMessage(buffer, read.length, platform::TickCount(), *start.config)) {
            continue;
        }
        const int entries = start.owner->refresh();
        start.owner->onTokenDisconnect(entries);
        break;
    }
    std::printf("thread exiting..\n");
    std::fflush(stdout);
    return 0;
}

EventListener::EventListener(std::unique_ptr<platform::Mailslot> mailslot,
                             const KeyEventConfig& config, EventListenerOwner owner)
    : mailslot_(std::move(mailslot)), config_(config), owner_(std::move(owner)) {
    // Points at the members rather than the arguments, so the caller's config and owner need not
    // outlive the listener.
    start_ = {mailslot_.get(), &config_, &owner_};
}

std::unique_ptr<EventListener> EventListener::Start(const std::string& mailslotName,
                                                    const KeyEventConfig& config,
                                                    EventListenerOwner owner) {
    auto mailslot = platform::Mailslot::Create(mailslotName, uint32_t(kEventReadBufferSize));
    if (!mailslot) {
        return nullptr;
    }
    std::unique_ptr<EventListener> listener(
        new EventListener(std::move(mailslot), config, std::move(owner)));
    try {
        // The thread holds a pointer into the heap-held listener, and it stays valid because the
        // destructor joins the thread before the members go. If the thread cannot start, returning
        // drops the listener, whose Stop interrupts the mailslot and finds nothing to join.
        listener->reader_ = std::thread([start = &listener->start_] { detectEvent(*start); });
    } catch (const std::system_error&) {
        return nullptr;
    }
    return listener;
}

EventListener::~EventListener() {
    Stop();
}

void EventListener::Stop() {
    mailslot_->Interrupt();
    if (reader_.joinable()) {
        reader_.join();
    }
}

std::unique_ptr<EventListener> StartEventListener(EventListenerForm form,
                                                  EventListenerOwner owner) {
    if (form == EventListenerForm::kNone) {
        return nullptr;
    }
    const auto config = LoadKeyEventConfig();
    if (!config) {
        return nullptr;
    }
    return EventListener::Start(
        KeyEventMailslotName(kWardenMailslotEntry, platform::CurrentSessionId()), *config,
        std::move(owner));
}

}  // namespace tv
