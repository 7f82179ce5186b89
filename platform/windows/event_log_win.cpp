#include "tv/platform/event_log.h"

#include <windows.h>

#include "scoped_handle_win.h"
#include "wide_text_win.h"

namespace tv::platform {
namespace {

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
    const win::EventSourceHandle eventSource(
        ::RegisterEventSourceW(nullptr, win::Wide(source).c_str()));
    if (!eventSource) {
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
