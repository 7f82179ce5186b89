#include "tv/platform/mailslot.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "scoped_handle_win.h"

namespace tv::platform {
namespace {

std::wstring Widen(std::string_view text) {
    return std::wstring(text.begin(), text.end());
}

}  // namespace

struct Mailslot::State {
    // 0 on success, else the read's error code.
    DWORD ReadOnce(uint8_t* buffer, size_t size, DWORD& length) {
        length = 0;
        return ::ReadFile(slot.get(), buffer, DWORD(size), &length, nullptr) ? 0 : ::GetLastError();
    }

    std::wstring name;
    win::OwnedHandle slot;
    std::atomic<bool> interrupted{false};
};

Mailslot::Mailslot(std::unique_ptr<State> state) : state_(std::move(state)) {}

Mailslot::~Mailslot() = default;

std::unique_ptr<Mailslot> Mailslot::Create(std::string_view name, uint32_t maxMessageSize) {
    auto state = std::make_unique<State>();
    state->name = Widen(name);
    // Default security: the processes of the session's user may write to it.
    state->slot.reset(
        ::CreateMailslotW(state->name.c_str(), maxMessageSize, MAILSLOT_WAIT_FOREVER, nullptr));
    if (!state->slot) {
        return nullptr;
    }
    return std::unique_ptr<Mailslot>(new Mailslot(std::move(state)));
}

MailslotReadResult Mailslot::Read(uint8_t* buffer, size_t size) {
    MailslotReadResult result;
    if (state_->interrupted) {
        result.status = MailslotReadStatus::kEnded;
        return result;
    }
    DWORD length = 0;
    const DWORD error = state_->ReadOnce(buffer, size, length);
    if (state_->interrupted || error == ERROR_HANDLE_EOF || error == ERROR_INVALID_HANDLE) {
        result.status = MailslotReadStatus::kEnded;
        return result;
    }
    if (error == 0) {
        result.status = MailslotReadStatus::kMessage;
        result.length = length;
        return result;
    }
    if (error == ERROR_INSUFFICIENT_BUFFER) {
        // The message stays in the mailslot after a failed read: take it out and drop it.
        DWORD next = MAILSLOT_NO_MESSAGE;
        if (::GetMailslotInfo(state_->slot.get(), nullptr, &next, nullptr, nullptr) &&
            next != MAILSLOT_NO_MESSAGE) {
            std::vector<uint8_t> whole(next);
            state_->ReadOnce(whole.data(), whole.size(), length);
        }
        result.status = MailslotReadStatus::kDropped;
        return result;
    }
    return result;
}

// Wine cannot cancel a waiting mailslot read: a one-byte message of our own wakes it, and the
// flag makes it end.
void Mailslot::Interrupt() {
    state_->interrupted = true;
    const win::OwnedHandle wake(::CreateFileW(state_->name.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                              nullptr));
    if (wake) {
        const uint8_t byte = 0;
        DWORD written = 0;
        ::WriteFile(wake.get(), &byte, 1, &written, nullptr);
    }
}

struct MailslotWriter::State {
    win::OwnedHandle file;
};

MailslotWriter::MailslotWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}

MailslotWriter::~MailslotWriter() = default;

std::unique_ptr<MailslotWriter> MailslotWriter::OpenExisting(std::string_view name) {
    auto state = std::make_unique<State>();
    state->file.reset(::CreateFileW(Widen(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!state->file) {
        return nullptr;
    }
    return std::unique_ptr<MailslotWriter>(new MailslotWriter(std::move(state)));
}

bool MailslotWriter::Write(const uint8_t* data, size_t size) {
    DWORD written = 0;
    return ::WriteFile(state_->file.get(), data, DWORD(size), &written, nullptr) && written == size;
}

}  // namespace tv::platform
