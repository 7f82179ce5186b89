#pragma once

// The dialogs of this process on the simulated machine's desktop: the templates of the
// program's embedded resource script, their controls kept in this process and published to
// $TV_MACHINE/desktop/windows/N at every change, and the user's requests taken from the
// process's desktop endpoint through the message loop of the thread that made the first window.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "machine/desktop.h"
#include "machine/message_loop.h"
#include "machine/resource_script.h"
#include "machine/unique_fd.h"
#include "tv/platform/dialog.h"

namespace tv::platform::posix {

struct LiveControl {
    const machine::ControlTemplate* source;
    std::string text;
    bool enabled;
    bool visible;
    std::vector<std::string> items;
    int selection = -1;
};

struct RegisteredClass {
    DialogProcedure* procedure;
    intptr_t background;
};

struct LiveWindow {
    const machine::DialogTemplate* source = nullptr;
    DialogProcedure* procedure = nullptr;
    bool classProcedure = false;  // the registered class's window procedure
    intptr_t background = 0;      // the registered class's background brush value
    machine::MessageLoop* loop = nullptr;
    std::string title;
    bool visible = false;
    ScreenRect bounds;
    int focus = 0;
    std::vector<LiveControl> controls;
    std::vector<machine::MenuItemRecord> menu;
    bool destroying = false;
    // Listed on the machine only once WM_INITDIALOG has returned, as Windows shows a dialog no
    // sooner: nobody outside sees the template's texts before the procedure set its own.
    bool initialised = false;
};

class ProcessDesktop {
  public:
    static ProcessDesktop& Get();

    bool RegisterClass(const DialogClass& dialogClass, DialogProcedure& procedure);

    WindowHandle Create(int templateId, DialogProcedure& procedure);

    // The procedure's answer, or the default procedure's.
    intptr_t Dispatch(uintptr_t number, unsigned message, uintptr_t wParam, intptr_t lParam);

    bool Destroy(uintptr_t number);

    // Runs `change` on the window (and its control `id`, when not 0) under the lock and
    // publishes the window when it returns true.
    template <typename Edit>
    bool Change(WindowHandle handle, Edit change) {
        std::lock_guard lock(mutex_);
        auto window = windows_.find(WindowNumber(handle));
        if (window == windows_.end() || !change(window->second)) {
            return false;
        }
        Publish(window->first);
        return true;
    }

    template <typename Edit>
    bool ChangeControl(WindowHandle handle, int id, Edit change) {
        return Change(handle, [&](LiveWindow& window) {
            LiveControl* control = FindControl(window, id);
            return control != nullptr && change(window, *control);
        });
    }

    template <typename Read>
    auto ReadControl(WindowHandle handle, int id, Read read, decltype(read(nullptr)) fallback) {
        std::lock_guard lock(mutex_);
        auto window = windows_.find(WindowNumber(handle));
        if (window == windows_.end()) {
            return fallback;
        }
        LiveControl* control = FindControl(window->second, id);
        return control == nullptr ? fallback : read(control);
    }

    template <typename Read>
    auto ReadWindow(WindowHandle handle, Read read, decltype(read(nullptr)) fallback) {
        std::lock_guard lock(mutex_);
        auto window = windows_.find(WindowNumber(handle));
        return window == windows_.end() ? fallback : read(&window->second);
    }

    machine::MessageLoop* LoopOf(WindowHandle handle) {
        return ReadWindow(
            handle, [](LiveWindow* window) { return window->loop; },
            static_cast<machine::MessageLoop*>(nullptr));
    }

    std::vector<uintptr_t> WindowNumbers();

  private:
    static LiveControl* FindControl(LiveWindow& window, int id) {
        for (LiveControl& control : window.controls) {
            if (control.source->id == id) {
                return &control;
            }
        }
        return nullptr;
    }

    void Publish(uintptr_t number);

    bool EnsureEndpoint(machine::MessageLoop& loop);

    void TakeRequests();

    void Taken(const machine::DesktopRequest& request);

    void Handle(const machine::DesktopRequest& request);

    std::mutex mutex_;
    std::map<std::string, RegisteredClass> classes_;
    std::map<uintptr_t, LiveWindow> windows_;
    machine::UniqueFd endpoint_;
};

}  // namespace tv::platform::posix
