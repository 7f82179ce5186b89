// The device-notice window on Windows: a hidden window of the calling thread registered for
// the device-interface notices of the HID class.

#include "tv/platform/device_notice_window.h"

#include <windows.h>

#include <dbt.h>

#include <atomic>
#include <string>

#include "wide_text_win.h"

namespace tv::platform {
namespace {

// GUID_DEVINTERFACE_HID
constexpr GUID kHidInterfaceClass = {
    0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

}  // namespace

struct DeviceNoticeWindow::State {
    std::wstring className;
    std::wstring windowName;
    DeviceNoticeProcedure* procedure = nullptr;
    HDEVNOTIFY notification = nullptr;
    std::atomic<HWND> window{nullptr};
};

namespace {

LRESULT OnDeviceChange(HWND window, DeviceNoticeWindow::State& state, WPARAM wParam,
                       LPARAM lParam) {
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
    if ((wParam != DBT_DEVICEARRIVAL && wParam != DBT_DEVICEREMOVECOMPLETE) || header == nullptr ||
        header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE) {
        return TRUE;
    }
    const auto* broadcast = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(header);
    if (state.procedure->OnDeviceChange(uint32_t(wParam), win::Narrow(broadcast->dbcc_name))) {
        ::SendMessageW(window, WM_CLOSE, 0, 0);
    }
    return TRUE;
}

LRESULT CALLBACK DeviceNoticeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state =
        reinterpret_cast<DeviceNoticeWindow::State*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_CREATE: {
            state = static_cast<DeviceNoticeWindow::State*>(
                reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
            DEV_BROADCAST_DEVICEINTERFACE_W filter = {};
            filter.dbcc_size = sizeof(filter);
            filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
            filter.dbcc_classguid = kHidInterfaceClass;
            state->notification =
                ::RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
            state->procedure->OnCreate();
            return 0;
        }
        case WM_DEVICECHANGE:
            return state != nullptr ? OnDeviceChange(window, *state, wParam, lParam) : TRUE;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            ::BeginPaint(window, &paint);
            ::EndPaint(window, &paint);
            return 0;
        }
        case WM_DESTROY:
            if (state != nullptr && state->notification != nullptr) {
                ::UnregisterDeviceNotification(state->notification);
                state->notification = nullptr;
            }
            ::PostQuitMessage(0);
            return 0;
        default:
            return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

DeviceNoticeWindow::DeviceNoticeWindow(std::string className, std::string windowName)
    : state_(std::make_unique<State>()) {
    state_->className = win::Wide(className);
    state_->windowName = win::Wide(windowName);
}

DeviceNoticeWindow::~DeviceNoticeWindow() = default;

void DeviceNoticeWindow::Run(DeviceNoticeProcedure& procedure, const std::function<void()>& ready) {
    state_->procedure = &procedure;
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = DeviceNoticeWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = state_->className.c_str();
    ::RegisterClassExW(&windowClass);
    const HWND created = ::CreateWindowExW(0, state_->className.c_str(), state_->windowName.c_str(),
                                           WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0,
                                           nullptr, nullptr, instance, state_.get());
    if (created == nullptr) {
        ready();
        return;
    }
    ::ShowWindow(created, SW_HIDE);
    ::UpdateWindow(created);
    state_->window = created;
    ready();
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

void DeviceNoticeWindow::Close() {
    // The window may have closed itself; then its thread has ended.
    if (const HWND window = state_->window.load(); window != nullptr && ::IsWindow(window)) {
        ::SendMessageW(window, WM_CLOSE, 0, 0);
    }
}

}  // namespace tv::platform
