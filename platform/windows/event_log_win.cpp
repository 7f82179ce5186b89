#include "tv/platform/event_log.h"

#include <windows.h>

#include "wide_text_win.h"

namespace tv::platform {
namespace {

class EventSource {
  public:
    explicit EventSource(std::string_view name)
        : handle_(::RegisterEventSourceW(nullptr, win::Wide(name).c_str())) {}
    EventSource(const EventSource&) = delete;
    EventSource& operator=(const EventSource&) = delete;
    ~EventSource() {
        if (handle_ != nullptr) {
            ::DeregisterEventSource(handle_);
        }
    }

    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

WORD EventTypeCode(EventType type) {
    switch (type) {
        case EventType::Error:
            return EVENTLOG_ERROR_TYPE;
        case EventType::Warning:
            return EVENTLOG_WARNING_TYPE;
        case EventType::Information:
            break;
    }
    return EVENTLOG_INFORMATION_TYPE;
}

}  // namespace

bool WriteEventLog(std::string_view source, EventType type, uint32_t eventId,
                   const std::vector<std::string>& strings) {
    EventSource eventSource(source);
    if (eventSource.get() == nullptr) {
        return false;
    }
    std::vector<std::wstring> texts;
    for (const auto& s : strings) {
        texts.push_back(win::Wide(s));
    }
    std::vector<LPCWSTR> pointers;
    for (const auto& t : texts) {
        pointers.push_back(t.c_str());
    }
    return ::ReportEventW(eventSource.get(), EventTypeCode(type), 0, eventId, nullptr,
                          WORD(pointers.size()), 0, pointers.empty() ? nullptr : pointers.data(),
                          nullptr) != FALSE;
}

}  // namespace tv::platform
