// Dialogs on the simulated machine's desktop: the templates of the program's embedded resource
// script, their controls kept in this process and published to $TV_MACHINE/desktop/windows/N at
// every change, and the user's requests taken from the process's desktop endpoint through the
// message loop of the thread that made the first window.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "../common/utf16_text.h"
#include "desktop_windows_posix.h"
#include "machine/desktop.h"
#include "machine/embedded_resources.h"
#include "machine/machine.h"
#include "machine/message_loop.h"
#include "machine/unique_fd.h"
#include "machine/unix_address.h"
#include "tv/platform/dialog.h"
#include "tv/platform/message_box.h"
#include "tv/platform/session_self.h"

namespace tv::platform {
namespace {

using posix::ControlTemplate;
using posix::DialogTemplate;

// Dialog base units of the 9-point dialog font, in pixels, and the frame around the client
// area of a captioned window.
constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 13;
constexpr int kFrameWidth = 6;
constexpr int kCaptionFrameHeight = 28;
constexpr int kLbnSelChange = 1;
constexpr char kDialogManagerClass[] = "#32770";

struct LiveControl {
    const ControlTemplate* source;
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
    const DialogTemplate* source = nullptr;
    DialogProcedure* procedure = nullptr;
    bool classProcedure = false;  // the registered class's window procedure
    intptr_t background = 0;      // the registered class's background brush value
    posix::MessageLoop* loop = nullptr;
    std::string title;
    bool visible = false;
    ScreenRect bounds;
    int focus = 0;
    std::vector<LiveControl> controls;
    std::vector<posix::MenuItemRecord> menu;
    bool destroying = false;
    // Listed on the machine only once WM_INITDIALOG has returned, as Windows shows a dialog no
    // sooner: nobody outside sees the template's texts before the procedure set its own.
    bool initialised = false;
};

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string ControlKind(const ControlTemplate& control) {
    if (control.windowClass == "button") {
        switch (control.style & posix::kBsTypeMask) {
            case posix::kBsDefPushButton:
                return "defbutton";
            case 0x2:
            case 0x3:
            case 0x5:
            case 0x6:
                return "checkbox";
            case 0x7:
                return "groupbox";
            default:
                return "button";
        }
    }
    if (control.windowClass == "static") {
        return (control.style & 0x1F) == 0x3 ? "icon" : "text";
    }
    return control.windowClass;
}

std::vector<std::string> ControlFlags(const ControlTemplate& control) {
    std::vector<std::string> flags;
    if (control.windowClass == "edit") {
        if (control.style & posix::kEsPassword)
            flags.push_back("password");
        if (control.style & posix::kEsNumber)
            flags.push_back("number");
        if (control.style & posix::kEsReadOnly)
            flags.push_back("readonly");
    }
    if (control.windowClass == "listbox") {
        if (control.style & posix::kLbsSort)
            flags.push_back("sorted");
        if (control.style & posix::kLbsNotify)
            flags.push_back("notify");
    }
    return flags;
}

ScreenRect TemplateBounds(const DialogTemplate& source) {
    const int width = source.width * kBaseUnitX / 4 + kFrameWidth;
    const int height =
        source.height * kBaseUnitY / 8 + ((source.style & posix::kWsCaption) == posix::kWsCaption
                                              ? kCaptionFrameHeight
                                              : kFrameWidth);
    int left = source.x * kBaseUnitX / 4;
    int top = source.y * kBaseUnitY / 8;
    if (source.style & posix::kDsCenter) {
        const posix::WorkAreaRect area = posix::ReadWorkArea();
        left = area.left + (area.right - area.left - width) / 2;
        top = area.top + (area.bottom - area.top - height) / 2;
    }
    return {left, top, left + width, top + height};
}

// The text cut to `bytes - 1` bytes without splitting a character (the single-byte calls).
std::string AnsiPrefix(const std::string& text, size_t bytes) {
    if (bytes == 0) {
        return "";
    }
    size_t end = std::min(text.size(), bytes - 1);
    while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

class ProcessDesktop {
  public:
    static ProcessDesktop& Get() {
        static ProcessDesktop desktop;
        return desktop;
    }

    bool RegisterClass(const DialogClass& dialogClass, DialogProcedure& procedure) {
        std::lock_guard lock(mutex_);
        return classes_
            .emplace(Lower(dialogClass.name), RegisteredClass{&procedure, dialogClass.background})
            .second;
    }

    WindowHandle Create(int templateId, DialogProcedure& procedure) {
        const posix::ResourceScript* script = posix::ProgramResources();
        if (script == nullptr) {
            return nullptr;
        }
        auto source = script->dialogs.find(templateId);
        if (source == script->dialogs.end()) {
            return nullptr;
        }
        LiveWindow window;
        window.source = &source->second;
        window.procedure = &procedure;
        if (!source->second.className.empty() &&
            Lower(source->second.className) != kDialogManagerClass) {
            std::lock_guard lock(mutex_);
            auto registered = classes_.find(Lower(source->second.className));
            if (registered == classes_.end()) {
                return nullptr;  // as CreateDialogParamW with a class nobody registered
            }
            window.procedure = registered->second.procedure;
            window.background = registered->second.background;
            window.classProcedure = true;
        }
        window.title = source->second.caption;
        window.visible = (source->second.style & posix::kWsVisible) != 0;
        window.bounds = TemplateBounds(source->second);
        for (const ControlTemplate& control : source->second.controls) {
            LiveControl live{&control,
                             control.text,
                             (control.style & posix::kWsDisabled) == 0,
                             (control.style & posix::kWsVisible) != 0,
                             {},
                             -1};
            // An icon's text names its image, not a text a user sees.
            if (ControlKind(control) == "icon") {
                live.text.clear();
            }
            window.controls.push_back(std::move(live));
        }
        window.loop = &posix::ThreadMessageLoop();
        const uintptr_t number = posix::NextDesktopNumber();
        if (number == 0 || !EnsureEndpoint(*window.loop)) {
            return nullptr;
        }
        {
            std::lock_guard lock(mutex_);
            windows_[number] = std::move(window);
        }
        const intptr_t focusDefault = Dispatch(number, kWmInitDialog, 0, 0);
        std::lock_guard lock(mutex_);
        auto created = windows_.find(number);
        if (created == windows_.end()) {
            return nullptr;
        }
        if (focusDefault != 0 && created->second.focus == 0) {
            for (const LiveControl& control : created->second.controls) {
                if ((control.source->style & posix::kWsTabStop) && control.enabled &&
                    control.visible) {
                    created->second.focus = control.source->id;
                    break;
                }
            }
        }
        created->second.initialised = true;
        Publish(number);
        return WindowFromNumber(number);
    }

    // The procedure's answer, or the default procedure's.
    intptr_t Dispatch(uintptr_t number, unsigned message, uintptr_t wParam, intptr_t lParam) {
        DialogProcedure* procedure = nullptr;
        bool classProcedure = false;
        {
            std::lock_guard lock(mutex_);
            auto window = windows_.find(number);
            if (window == windows_.end()) {
                return 0;
            }
            procedure = window->second.procedure;
            classProcedure = window->second.classProcedure;
        }
        if (auto result = procedure->OnMessage(WindowFromNumber(number), message, wParam, lParam)) {
            return *result;
        }
        if (message == kWmClose) {
            // DefWindowProcW destroys the window; the dialog manager sends IDCANCEL.
            if (classProcedure) {
                Destroy(number);
            } else {
                Dispatch(number, kWmCommand, uintptr_t(kIdCancel), 0);
            }
        }
        return 0;
    }

    bool Destroy(uintptr_t number) {
        posix::MessageLoop* loop = nullptr;
        {
            std::lock_guard lock(mutex_);
            auto window = windows_.find(number);
            if (window == windows_.end() || window->second.destroying) {
                return false;
            }
            window->second.destroying = true;
            loop = window->second.loop;
        }
        Dispatch(number, kWmDestroy, 0, 0);
        loop->KillTimers(number);
        std::lock_guard lock(mutex_);
        windows_.erase(number);
        ::unlink(posix::WindowPath(number).c_str());
        return true;
    }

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

    posix::MessageLoop* LoopOf(WindowHandle handle) {
        return ReadWindow(
            handle, [](LiveWindow* window) { return window->loop; },
            static_cast<posix::MessageLoop*>(nullptr));
    }

    std::vector<uintptr_t> WindowNumbers() {
        std::lock_guard lock(mutex_);
        std::vector<uintptr_t> numbers;
        for (const auto& [number, window] : windows_) {
            numbers.push_back(number);
        }
        return numbers;
    }

  private:
    static LiveControl* FindControl(LiveWindow& window, int id) {
        for (LiveControl& control : window.controls) {
            if (control.source->id == id) {
                return &control;
            }
        }
        return nullptr;
    }

    void Publish(uintptr_t number) {
        const LiveWindow& window = windows_.at(number);
        if (!window.initialised) {
            return;
        }
        posix::WindowRecord record;
        record.number = number;
        record.session = CurrentSessionId();
        record.pid = ::getpid();
        record.className =
            window.source->className.empty() ? kDialogManagerClass : window.source->className;
        record.background = window.background;
        record.templateId = window.source->id;
        record.visible = window.visible;
        record.left = window.bounds.left;
        record.top = window.bounds.top;
        record.right = window.bounds.right;
        record.bottom = window.bounds.bottom;
        record.title = window.title;
        for (const LiveControl& control : window.controls) {
            record.controls.push_back(
                {control.source->id, ControlKind(*control.source), control.enabled, control.visible,
                 window.focus != 0 && window.focus == control.source->id,
                 ControlFlags(*control.source), control.text, control.items, control.selection});
        }
        record.menu = window.menu;
        posix::WriteMachineFile(posix::WindowPath(number), posix::FormatWindow(record));
    }

    bool EnsureEndpoint(posix::MessageLoop& loop) {
        std::lock_guard lock(mutex_);
        if (endpoint_.valid()) {
            return true;
        }
        const std::string path = posix::EndpointPath(::getpid());
        sockaddr_un address{};
        if (!posix::FillUnixAddress(path, address)) {
            return false;
        }
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
        ::unlink(path.c_str());  // left by an ended process whose id came round again
        posix::UniqueFd socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!socket.valid() || ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address),
                                      sizeof(address)) != 0) {
            return false;
        }
        endpoint_ = std::move(socket);
        return loop.Watch(endpoint_.get(), [this] { TakeRequests(); });
    }

    void TakeRequests() {
        char datagram[8192];
        ssize_t got;
        while ((got = ::recv(endpoint_.get(), datagram, sizeof(datagram), MSG_DONTWAIT)) > 0) {
            if (auto request = posix::ParseRequest(std::string_view(datagram, size_t(got)))) {
                Handle(*request);
            }
        }
    }

    void Taken(const posix::DesktopRequest& request) {
        posix::WriteMachineFile(posix::EndpointTakenPath(::getpid()),
                                std::to_string(request.number));
    }

    void Handle(const posix::DesktopRequest& request);

    std::mutex mutex_;
    std::map<std::string, RegisteredClass> classes_;
    std::map<uintptr_t, LiveWindow> windows_;
    posix::UniqueFd endpoint_;
};

void ProcessDesktop::Handle(const posix::DesktopRequest& request) {
    const WindowHandle handle = WindowFromNumber(request.window);
    const int id = std::atoi(request.id.c_str());
    if (request.verb == "settext") {
        SetItemText(handle, id, request.text);
        Taken(request);
        return;
    }
    if (request.verb == "select") {
        ListSelect(handle, id, std::atoi(request.text.c_str()));
        Taken(request);
        const bool notify = ReadControl(
            handle, id,
            [](LiveControl* control) { return (control->source->style & posix::kLbsNotify) != 0; },
            false);
        if (notify) {
            Dispatch(request.window, kWmCommand, uintptr_t(id) | (uintptr_t(kLbnSelChange) << 16),
                     0);
        }
        return;
    }
    Taken(request);
    if (request.verb == "click") {
        Dispatch(request.window, kWmCommand, uintptr_t(id) | (uintptr_t(kBnClicked) << 16), 0);
    } else if (request.verb == "key") {
        int command = kIdCancel;
        if (request.id == "enter") {
            // A focused push button takes Enter; else the enabled default button, else IDOK.
            command = ReadWindow(
                handle,
                [](LiveWindow* window) {
                    int chosen = kIdOk;
                    for (const LiveControl& control : window->controls) {
                        const std::string kind = ControlKind(*control.source);
                        if (control.enabled && control.source->id == window->focus &&
                            (kind == "button" || kind == "defbutton")) {
                            return control.source->id;
                        }
                        if (control.enabled && kind == "defbutton") {
                            chosen = control.source->id;
                        }
                    }
                    return chosen;
                },
                kIdOk);
        }
        Dispatch(request.window, kWmCommand, uintptr_t(command), 0);
    } else if (request.verb == "command") {
        Change(handle, [](LiveWindow& window) {
            window.menu.clear();
            return true;
        });
        Dispatch(request.window, kWmCommand, uintptr_t(id), 0);
    } else if (request.verb == "close") {
        Dispatch(request.window, kWmClose, 0, 0);
    } else if (request.verb == "tray") {
        for (const posix::TrayIconRecord& icon : posix::ReadTrayIcons()) {
            if (icon.owner == request.window && icon.id == unsigned(id)) {
                Dispatch(icon.owner, icon.callbackMessage, icon.id, kWmRButtonDown);
                Dispatch(icon.owner, icon.callbackMessage, icon.id, kWmRButtonUp);
            }
        }
    } else if (request.verb == "broadcast") {
        if (const unsigned message = posix::RegisteredMessage(request.text)) {
            for (uintptr_t number : WindowNumbers()) {
                Dispatch(number, message, 0, 0);
            }
        }
    }
}

}  // namespace

bool posix::IsOwnWindow(uintptr_t window) {
    return ProcessDesktop::Get().ReadWindow(
        WindowFromNumber(window), [](LiveWindow*) { return true; }, false);
}

bool posix::SetTrackedMenu(uintptr_t window, std::vector<MenuItemRecord> items) {
    return ProcessDesktop::Get().Change(WindowFromNumber(window), [&](LiveWindow& live) {
        live.menu = std::move(items);
        return true;
    });
}

bool RegisterDialogClass(const DialogClass& dialogClass, DialogProcedure& procedure) {
    return !dialogClass.name.empty() && ProcessDesktop::Get().RegisterClass(dialogClass, procedure);
}

void InitCommonControls() {}

WindowHandle CreateModelessDialog(int templateId, DialogProcedure& procedure, WindowHandle) {
    return ProcessDesktop::Get().Create(templateId, procedure);
}

int RunDialogMessageLoop(WindowHandle) {
    return posix::ThreadMessageLoop().Run();
}

void PostQuit(int code) {
    posix::ThreadMessageLoop().Quit(code);
}

bool PostWindowMessage(WindowHandle window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    posix::MessageLoop* loop = ProcessDesktop::Get().LoopOf(window);
    if (loop == nullptr) {
        return false;
    }
    loop->Post([number = WindowNumber(window), message, wParam, lParam] {
        ProcessDesktop::Get().Dispatch(number, message, wParam, lParam);
    });
    return true;
}

unsigned RegisterWindowMessageName(std::string_view name) {
    return posix::RegisteredMessage(name);
}

bool DestroyDialog(WindowHandle window) {
    return ProcessDesktop::Get().Destroy(WindowNumber(window));
}

bool ShowDialog(WindowHandle window, int showCommand) {
    return ProcessDesktop::Get().Change(window, [&](LiveWindow& live) {
        live.visible = showCommand != kSwHide;
        return true;
    });
}

bool IsDialogVisible(WindowHandle window) {
    return ProcessDesktop::Get().ReadWindow(
        window, [](LiveWindow* live) { return live->visible; }, false);
}

bool SetForeground(WindowHandle window) {
    return posix::IsOwnWindow(WindowNumber(window));
}

bool SetWindowTitle(WindowHandle window, const std::string& text) {
    return ProcessDesktop::Get().Change(window, [&](LiveWindow& live) {
        live.title = text;
        return true;
    });
}

bool SetItemText(WindowHandle dialog, int id, const std::string& text) {
    return ProcessDesktop::Get().ChangeControl(dialog, id, [&](LiveWindow&, LiveControl& control) {
        control.text = text;
        return true;
    });
}

std::string GetItemText(WindowHandle dialog, int id, size_t maxUnits) {
    return ProcessDesktop::Get().ReadControl(
        dialog, id,
        [&](LiveControl* control) {
            return maxUnits == 0 ? std::string()
                                 : std::string(text::Utf16Prefix(control->text, maxUnits - 1));
        },
        std::string());
}

bool SetItemTextAnsi(WindowHandle dialog, int id, const std::string& text) {
    return SetItemText(dialog, id, text);
}

std::string GetItemTextAnsi(WindowHandle dialog, int id, size_t bufferBytes) {
    return ProcessDesktop::Get().ReadControl(
        dialog, id, [&](LiveControl* control) { return AnsiPrefix(control->text, bufferBytes); },
        std::string());
}

bool EnableItem(WindowHandle dialog, int id, bool enable) {
    return ProcessDesktop::Get().ChangeControl(dialog, id, [&](LiveWindow&, LiveControl& control) {
        control.enabled = enable;
        return true;
    });
}

bool IsItemEnabled(WindowHandle dialog, int id) {
    return ProcessDesktop::Get().ReadControl(
        dialog, id, [](LiveControl* control) { return control->enabled; }, false);
}

bool FocusItem(WindowHandle dialog, int id) {
    return ProcessDesktop::Get().ChangeControl(dialog, id,
                                               [&](LiveWindow& window, LiveControl& control) {
                                                   window.focus = control.source->id;
                                                   return true;
                                               });
}

int ListAddText(WindowHandle dialog, int id, const std::string& text) {
    int index = -1;
    ProcessDesktop::Get().ChangeControl(dialog, id, [&](LiveWindow&, LiveControl& control) {
        auto at = control.items.end();
        if (control.source->style & posix::kLbsSort) {
            at = std::upper_bound(
                control.items.begin(), control.items.end(), text,
                [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
        }
        index = int(at - control.items.begin());
        control.items.insert(at, text);
        if (control.selection >= index) {
            ++control.selection;
        }
        return true;
    });
    return index;
}

bool ListSelect(WindowHandle dialog, int id, int index) {
    bool inRange = false;
    ProcessDesktop::Get().ChangeControl(dialog, id, [&](LiveWindow&, LiveControl& control) {
        inRange = index >= 0 && size_t(index) < control.items.size();
        control.selection = inRange ? index : -1;
        return true;
    });
    return inRange || index == -1;
}

int ListSelection(WindowHandle dialog, int id) {
    return ProcessDesktop::Get().ReadControl(
        dialog, id, [](LiveControl* control) { return control->selection; }, -1);
}

bool SetWindowTimer(WindowHandle window, uintptr_t id, uint32_t ms) {
    posix::MessageLoop* loop = ProcessDesktop::Get().LoopOf(window);
    if (loop == nullptr) {
        return false;
    }
    loop->SetTimer(WindowNumber(window), id, ms, [number = WindowNumber(window), id] {
        ProcessDesktop::Get().Dispatch(number, kWmTimer, id, 0);
    });
    return true;
}

bool KillWindowTimer(WindowHandle window, uintptr_t id) {
    posix::MessageLoop* loop = ProcessDesktop::Get().LoopOf(window);
    if (loop == nullptr) {
        return false;
    }
    loop->KillTimer(WindowNumber(window), id);
    return true;
}

std::optional<ScreenRect> WindowBounds(WindowHandle window) {
    return ProcessDesktop::Get().ReadWindow(
        window, [](LiveWindow* live) { return std::optional(live->bounds); },
        std::optional<ScreenRect>());
}

std::optional<ScreenRect> WorkArea() {
    const posix::WorkAreaRect area = posix::ReadWorkArea();
    return ScreenRect{area.left, area.top, area.right, area.bottom};
}

bool MoveWindowTo(WindowHandle window, int x, int y) {
    return ProcessDesktop::Get().Change(window, [&](LiveWindow& live) {
        live.bounds = {x, y, x + live.bounds.right - live.bounds.left,
                       y + live.bounds.bottom - live.bounds.top};
        return true;
    });
}

std::optional<std::string> LoadResourceString(int id, size_t maxUnits) {
    const posix::ResourceScript* script = posix::ProgramResources();
    if (script == nullptr || maxUnits == 0) {
        return std::nullopt;
    }
    auto found = script->strings.find(id);
    if (found == script->strings.end()) {
        return std::nullopt;
    }
    return std::string(text::Utf16Prefix(found->second, maxUnits - 1));
}

}  // namespace tv::platform
