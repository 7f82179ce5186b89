#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tv::platform {

enum class MailslotReadStatus {
    kMessage,
    kDropped,  // a message longer than the buffer, removed from the mailslot
    kEnded,    // the mailslot was interrupted or closed
    kFailed,
};

struct MailslotReadResult {
    MailslotReadStatus status = MailslotReadStatus::kFailed;
    size_t length = 0;
};

// The reading end of a mailslot of the calling process's session, named as on Windows:
// "\\.\mailslot\a\b". On the simulated machine it is an AF_UNIX datagram socket bound at
// $TV_MACHINE/mailslots/<session>/a/b.
class Mailslot {
  public:
    // Nothing when the name is malformed or a mailslot of that name exists already.
    // Writes longer than `maxMessageSize` are refused by Windows; readers drop them anyway.
    static std::unique_ptr<Mailslot> Create(std::string_view name, uint32_t maxMessageSize);

    ~Mailslot();
    Mailslot(const Mailslot&) = delete;
    Mailslot& operator=(const Mailslot&) = delete;

    // Takes one message, waiting for it without a time limit.
    MailslotReadResult Read(uint8_t* buffer, size_t size);

    // Ends a waiting read and every later one with kEnded. Safe from any thread.
    void Interrupt();

  private:
    struct State;
    explicit Mailslot(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// The writing end of an existing mailslot of the calling process's session.
class MailslotWriter {
  public:
    // Nothing when nobody has created the mailslot.
    static std::unique_ptr<MailslotWriter> OpenExisting(std::string_view name);

    ~MailslotWriter();
    MailslotWriter(const MailslotWriter&) = delete;
    MailslotWriter& operator=(const MailslotWriter&) = delete;

    // One message; never blocks on a reader that does not read.
    bool Write(const uint8_t* data, size_t size);

  private:
    struct State;
    explicit MailslotWriter(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace tv::platform
