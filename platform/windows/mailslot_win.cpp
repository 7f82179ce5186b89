#include "tv/platform/mailslot.h"

#include <windows.h>

#include <vector>

namespace tv::platform {
namespace {

std::wstring Widen(std::string_view text) {
    return std::wstring(text.begin(), text.end());
}

}  // namespace

struct Mailslot::State {
    ~State() {
        if (slot != INVALID_HANDLE_VALUE) {
            ::CloseHandle(slot);
        }
        if (ioEvent != nullptr) {
            ::CloseHandle(ioEvent);
        }
        if (interruptEvent != nullptr) {
            ::CloseHandle(interruptEvent);
        }
    }

    // One overlapped read that Interrupt() can end; the error code, 0 on success.
    DWORD ReadOnce(uint8_t* buffer, size_t size, DWORD& length) {
        length = 0;
        if (::WaitForSingleObject(interruptEvent, 0) == WAIT_OBJECT_0) {
            return ERROR_OPERATION_ABORTED;
        }
        OVERLAPPED overlapped{};
        overlapped.hEvent = ioEvent;
        ::ResetEvent(ioEvent);
        if (::ReadFile(slot, buffer, DWORD(size), nullptr, &overlapped) ||
            ::GetLastError() == ERROR_IO_PENDING) {
            HANDLE events[2] = {interruptEvent, ioEvent};
            if (::WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) {
                // The buffer must outlive the read: cancel it and wait for its end.
                ::CancelIoEx(slot, &overlapped);
                ::GetOverlappedResult(slot, &overlapped, &length, TRUE);
                return ERROR_OPERATION_ABORTED;
            }
            if (::GetOverlappedResult(slot, &overlapped, &length, FALSE)) {
                return 0;
            }
        }
        return ::GetLastError();
    }

    HANDLE slot = INVALID_HANDLE_VALUE;
    HANDLE ioEvent = nullptr;
    HANDLE interruptEvent = nullptr;
};

Mailslot::Mailslot(std::unique_ptr<State> state) : state_(std::move(state)) {}

Mailslot::~Mailslot() = default;

std::unique_ptr<Mailslot> Mailslot::Create(std::string_view name, uint32_t maxMessageSize) {
    auto state = std::make_unique<State>();
    state->ioEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    state->interruptEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (state->ioEvent == nullptr || state->interruptEvent == nullptr) {
        return nullptr;
    }
    // Default security: the processes of the session's user may write to it.
    state->slot =
        ::CreateMailslotW(Widen(name).c_str(), maxMessageSize, MAILSLOT_WAIT_FOREVER, nullptr);
    if (state->slot == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    return std::unique_ptr<Mailslot>(new Mailslot(std::move(state)));
}

MailslotReadResult Mailslot::Read(uint8_t* buffer, size_t size) {
    MailslotReadResult result;
    DWORD length = 0;
    const DWORD error = state_->ReadOnce(buffer, size, length);
    if (error == 0) {
        result.status = MailslotReadStatus::kMessage;
        result.length = length;
        return result;
    }
    if (error == ERROR_INSUFFICIENT_BUFFER) {
        // The message stays in the mailslot after a failed read: take it out and drop it.
        DWORD next = MAILSLOT_NO_MESSAGE;
        if (::GetMailslotInfo(state_->slot, nullptr, &next, nullptr, nullptr) &&
            next != MAILSLOT_NO_MESSAGE) {
            std::vector<uint8_t> whole(next);
            state_->ReadOnce(whole.data(), whole.size(), length);
        }
        result.status = MailslotReadStatus::kDropped;
        return result;
    }
    if (error == ERROR_OPERATION_ABORTED || error == ERROR_HANDLE_EOF ||
        error == ERROR_INVALID_HANDLE) {
        result.status = MailslotReadStatus::kEnded;
    }
    return result;
}

void Mailslot::Interrupt() {
    ::SetEvent(state_->interruptEvent);
}

struct MailslotWriter::State {
    ~State() {
        if (file != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file);
        }
    }
    HANDLE file = INVALID_HANDLE_VALUE;
};

MailslotWriter::MailslotWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}

MailslotWriter::~MailslotWriter() = default;

std::unique_ptr<MailslotWriter> MailslotWriter::OpenExisting(std::string_view name) {
    auto state = std::make_unique<State>();
    state->file = ::CreateFileW(Widen(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (state->file == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    return std::unique_ptr<MailslotWriter>(new MailslotWriter(std::move(state)));
}

bool MailslotWriter::Write(const uint8_t* data, size_t size) {
    DWORD written = 0;
    return ::WriteFile(state_->file, data, DWORD(size), &written, nullptr) && written == size;
}

}  // namespace tv::platform
