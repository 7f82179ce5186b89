// The key-arrival thread on Windows: a hidden window of its own thread registered for the
// device-interface notices of the HID class.

#include <windows.h>

#include <dbt.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "warden/key_arrival.h"
#include "warden/key_window.h"
#include "wide_text_win.h"

namespace tv {
namespace {

constexpr wchar_t kClassName[] = L"TvDongleDetect_TvWarden2";
constexpr wchar_t kWindowName[] = L"TvDongleDetectWindow_TvWarden2";
// GUID_DEVINTERFACE_HID
constexpr GUID kHidInterfaceClass = {
    0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

// Declared ahead so that Run can put it into the window class before its body appears below.
LRESULT CALLBACK KeyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace

// Shared by the key thread, which fills it while it runs the window, and by Stop on another
// thread, which waits on `ready` and reads `window`.
struct KeyWindowThread::State {
    explicit State(TokenList& owner) : list(owner) {}

    void Run() {
        const HINSTANCE instance = ::GetModuleHandleW(nullptr);
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = KeyWindowProc;
        windowClass.hInstance = instance;
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        windowClass.lpszClassName = kClassName;
        ::RegisterClassExW(&windowClass);
        // `this` travels as the creation parameter; WM_CREATE stores it in the window's user data
        // so later messages find this state.
        const HWND created =
            ::CreateWindowExW(0, kClassName, kWindowName, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0,
                              CW_USEDEFAULT, 0, nullptr, nullptr, instance, this);
        // A failed creation still marks the state ready, or Stop would wait forever; the thread
        // then ends with no message loop.
        if (created == nullptr) {
            MarkReady();
            return;
        }
        ::ShowWindow(created, SW_HIDE);
        ::UpdateWindow(created);
        // Stored before MarkReady, so Stop, once woken, sees the window handle it has to close.
        window = created;
        MarkReady();
        MSG message;
        // GetMessageW returns 0 on the WM_QUIT that WM_DESTROY posts and -1 on an error; either
        // value ends the loop and the thread.
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }

    void MarkReady() {
        std::lock_guard lock(mutex);
        ready = true;
        readyChanged.notify_all();
    }

    TokenList& list;
    std::optional<KeyArrival> arrival;
    // Registered in WM_CREATE and released in WM_DESTROY, so it lives exactly as long as the
    // window.
    HDEVNOTIFY notification = nullptr;
    // Atomic because Stop reads it from another thread without holding the mutex.
    std::atomic<HWND> window{nullptr};
    std::mutex mutex;
    std::condition_variable readyChanged;
    bool ready = false;
    std::thread thread;
};

namespace {

// Returns TRUE in every case, including notices it ignores.
LRESULT OnDeviceChange(HWND window, KeyWindowThread::State& state, WPARAM wParam, LPARAM lParam) {
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
    // Other events, broadcasts of other device types, and notices that arrive before WM_CREATE has
    // built `arrival` are all ignored.
    if ((wParam != DBT_DEVICEARRIVAL && wParam != DBT_DEVICEREMOVECOMPLETE) || header == nullptr ||
        header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE || !state.arrival) {
        return TRUE;
    }
    const auto* broadcast = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(header);
    const std::string name = platform::win::Narrow(broadcast->dbcc_name);
    // Sending WM_CLOSE from the window's own thread runs the default handling at once: the window
    // is destroyed, WM_DESTROY posts the quit, and the loop in Run ends.
    if (state.arrival->OnDeviceChange(uint32_t(wParam), name)) {
        ::SendMessageW(window, WM_CLOSE, 0, 0);
    }
    return TRUE;
}

LRESULT CALLBACK KeyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The user data stays zero until WM_CREATE sets it, so messages before it fall through to the
    // default procedure or find no state.
    auto* state =
        reinterpret_cast<KeyWindowThread::State*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_CREATE: {
            state = static_cast<KeyWindowThread::State*>(
                reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
            DEV_BROADCAST_DEVICEINTERFACE_W filter = {};
            filter.dbcc_size = sizeof(filter);
            filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
            filter.dbcc_classguid = kHidInterfaceClass;
            state->notification =
                ::RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
            // Built last, so the detect mutex is opened only after the HID notices are registered.
            state->arrival.emplace(state->list);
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
        // The handle is cleared after unregistering, so it is never released twice.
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

// If the thread cannot start, nullptr comes back and the state is freed with nothing running.
std::unique_ptr<KeyWindowThread> KeyWindowThread::Start(TokenList& list) {
    auto state = std::make_unique<State>(list);
    try {
        state->thread = std::thread([raw = state.get()] { raw->Run(); });
    } catch (const std::system_error&) {
        return nullptr;
    }
    return std::unique_ptr<KeyWindowThread>(new KeyWindowThread(std::move(state)));
}

KeyWindowThread::KeyWindowThread(std::unique_ptr<State> state) : state_(std::move(state)) {}

KeyWindowThread::~KeyWindowThread() {
    Stop();
}

// A thread that never started or was already joined needs no stop, so a second call returns at
// once.
void KeyWindowThread::Stop() {
    if (!state_->thread.joinable()) {
        return;
    }
    {
        std::unique_lock lock(state_->mutex);
        state_->readyChanged.wait(lock, [this] { return state_->ready; });
    }
    // The window may have closed itself after a decision that acted; then the thread has ended.
    if (const HWND window = state_->window.load(); window != nullptr && ::IsWindow(window)) {
        ::SendMessageW(window, WM_CLOSE, 0, 0);
    }
    // Joining after the close is safe whether the loop ended now or earlier after a decision that
    // acted.
    state_->thread.join();
}

}  // namespace tv
