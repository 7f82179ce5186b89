/*
 * Keeps this process's dialog windows on the simulated desktop: classes registered by name, live
 * windows built from the program's dialog templates, and a datagram endpoint that turns desktop
 * requests into window messages. Create builds a window, stores it, sends WM_INITDIALOG, picks the
 * focus and then publishes a record file for it. The procedures are called through Dispatch
 * without the desktop mutex held, so they may call back into the desktop. Requests arrive on the
 * endpoint socket, which is watched by the loop of the thread that made the first window, and are
 * handled there.
 */
#include "process_desktop_posix.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "base/ascii_text.h"
#include "machine/embedded_resources.h"
#include "machine/machine.h"
#include "machine/unix_address.h"
#include "tv/platform/message_box.h"
#include "tv/platform/session_self.h"

namespace tv::platform::posix {
namespace {

// Dialog base units of the 9-point dialog font, in pixels, and the frame around the client
// area of a captioned window.
constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 13;
constexpr int kFrameWidth = 6;
constexpr int kCaptionFrameHeight = 28;
// The notification code that Handle puts in the high word of WM_COMMAND's wParam after a "select"
// request.
constexpr int kLbnSelChange = 1;
constexpr char kDialogManagerClass[] = "#32770";

// Button controls are sorted by their style's type bits, and static controls by their low five
// style bits. Any other class is reported under its own class name.
std::string ControlKind(const machine::ControlTemplate& control) {
    if (control.windowClass == "button") {
        switch (control.style & machine::kBsTypeMask) {
            case machine::kBsDefPushButton:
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

// Only edit and listbox controls get flags, always in the order they are tested here.
std::vector<std::string> ControlFlags(const machine::ControlTemplate& control) {
    std::vector<std::string> flags;
    if (control.windowClass == "edit") {
        if (control.style & machine::kEsPassword)
            flags.push_back("password");
        if (control.style & machine::kEsNumber)
            flags.push_back("number");
        if (control.style & machine::kEsReadOnly)
            flags.push_back("readonly");
    }
    if (control.windowClass == "listbox") {
        if (control.style & machine::kLbsSort)
            flags.push_back("sorted");
        if (control.style & machine::kLbsNotify)
            flags.push_back("notify");
    }
    return flags;
}

// Dialog units are scaled by the base units. For example, a 100 by 50 unit captioned dialog is
// 100*6/4+6 = 156 pixels wide and 50*13/8+28 = 109 high, since integer division drops the
// fraction. Centering on a 0..1920 work area puts its left edge at (1920-156)/2 = 882.
ScreenRect TemplateBounds(const machine::DialogTemplate& source) {
    const int width = source.width * kBaseUnitX / 4 + kFrameWidth;
    const int height =
        source.height * kBaseUnitY / 8 +
        ((source.style & machine::kWsCaption) == machine::kWsCaption ? kCaptionFrameHeight
                                                                     : kFrameWidth);
    int left = source.x * kBaseUnitX / 4;
    int top = source.y * kBaseUnitY / 8;
    if (source.style & machine::kDsCenter) {
        const machine::WorkAreaRect area = machine::ReadWorkArea();
        left = area.left + (area.right - area.left - width) / 2;
        top = area.top + (area.bottom - area.top - height) / 2;
    }
    return {left, top, left + width, top + height};
}

}  // namespace

// Built on first use, and shared by every thread of the process.
ProcessDesktop& ProcessDesktop::Get() {
    static ProcessDesktop desktop;
    return desktop;
}

// Names are stored lowercased, so lookups ignore ASCII case. Registering a name again fails and
// keeps the first registration.
bool ProcessDesktop::RegisterClass(const DialogClass& dialogClass, DialogProcedure& procedure) {
    std::lock_guard lock(mutex_);
    return classes_
        .emplace(LowerAscii(dialogClass.name), RegisteredClass{&procedure, dialogClass.background})
        .second;
}

// Gives null when the program has no resources, the template is missing, its class is
// unregistered, no desktop number is free, or the endpoint cannot be made.
WindowHandle ProcessDesktop::Create(int templateId, DialogProcedure& procedure) {
    const machine::ResourceScript* script = machine::ProgramResources();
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
    // A template naming its own class uses that class's procedure and background instead of the
    // given procedure. It is also marked so that an unhandled WM_CLOSE destroys it directly.
    if (!source->second.className.empty() &&
        LowerAscii(source->second.className) != kDialogManagerClass) {
        std::lock_guard lock(mutex_);
        auto registered = classes_.find(LowerAscii(source->second.className));
        if (registered == classes_.end()) {
            return nullptr;  // as CreateDialogParamW with a class nobody registered
        }
        window.procedure = registered->second.procedure;
        window.background = registered->second.background;
        window.classProcedure = true;
    }
    window.title = source->second.caption;
    window.visible = (source->second.style & machine::kWsVisible) != 0;
    window.bounds = TemplateBounds(source->second);
    for (const machine::ControlTemplate& control : source->second.controls) {
        // A control starts enabled unless it has the disabled style, visible only with the visible
        // style, with no items and no selection (-1).
        LiveControl live{&control,
                         control.text,
                         (control.style & machine::kWsDisabled) == 0,
                         (control.style & machine::kWsVisible) != 0,
                         {},
                         -1};
        // An icon's text names its image, not a text a user sees.
        if (ControlKind(control) == "icon") {
            live.text.clear();
        }
        window.controls.push_back(std::move(live));
    }
    // Each window belongs to its creating thread's loop, which is where its timers are killed when
    // it is destroyed.
    window.loop = &machine::ThreadMessageLoop();
    const uintptr_t number = machine::NextDesktopNumber();
    if (number == 0 || !EnsureEndpoint(*window.loop)) {
        return nullptr;
    }
    {
        std::lock_guard lock(mutex_);
        // The window is stored before WM_INITDIALOG so that the procedure can already reach it.
        // The procedure may also destroy it there, which is why it is looked up again afterwards.
        windows_[number] = std::move(window);
    }
    const intptr_t focusDefault = Dispatch(number, kWmInitDialog, 0, 0);
    std::lock_guard lock(mutex_);
    auto created = windows_.find(number);
    if (created == windows_.end()) {
        return nullptr;
    }
    // A nonzero answer to WM_INITDIALOG asks for default focus, unless the procedure already set
    // one. The first enabled, visible tab-stop control takes it.
    if (focusDefault != 0 && created->second.focus == 0) {
        for (const LiveControl& control : created->second.controls) {
            if ((control.source->style & machine::kWsTabStop) && control.enabled &&
                control.visible) {
                created->second.focus = control.source->id;
                break;
            }
        }
    }
    // Publish skips windows that are not initialised, so no record is written until this point.
    created->second.initialised = true;
    Publish(number);
    return WindowFromNumber(number);
}

// The procedure's answer, or the default procedure's.
intptr_t ProcessDesktop::Dispatch(uintptr_t number, unsigned message, uintptr_t wParam,
                                  intptr_t lParam) {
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
    // The mutex is released before the procedure runs, because it may call desktop methods that
    // take the mutex again. An unknown window number gives 0.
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

// The destroying flag makes a second Destroy, for example one made from the window's own
// WM_DESTROY handling, return false. The window stays in the map during WM_DESTROY, then its
// timers, entry and record file are removed.
bool ProcessDesktop::Destroy(uintptr_t number) {
    machine::MessageLoop* loop = nullptr;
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
    ::unlink(machine::WindowPath(number).c_str());
    return true;
}

// Returns a copy, so callers can dispatch to each window without the lock while windows come and
// go.
std::vector<uintptr_t> ProcessDesktop::WindowNumbers() {
    std::lock_guard lock(mutex_);
    std::vector<uintptr_t> numbers;
    for (const auto& [number, window] : windows_) {
        numbers.push_back(number);
    }
    return numbers;
}

// Expects the caller to hold the mutex and the number to be present, because at() throws
// otherwise. A control is marked focused only when the focus is nonzero and equals its id.
void ProcessDesktop::Publish(uintptr_t number) {
    const LiveWindow& window = windows_.at(number);
    if (!window.initialised) {
        return;
    }
    machine::WindowRecord record;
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
             window.focus != 0 && window.focus == control.source->id, ControlFlags(*control.source),
             control.text, control.items, control.selection});
    }
    record.menu = window.menu;
    machine::WriteMachineFile(machine::WindowPath(number), machine::FormatWindow(record));
}

// One socket per process, at a path derived from its pid. Only the first successful call binds it
// and hands it to a loop. Later calls return true whatever loop they pass.
bool ProcessDesktop::EnsureEndpoint(machine::MessageLoop& loop) {
    std::lock_guard lock(mutex_);
    if (endpoint_.valid()) {
        return true;
    }
    const std::string path = machine::EndpointPath(::getpid());
    sockaddr_un address{};
    if (!machine::FillUnixAddress(path, address)) {
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    ::unlink(path.c_str());  // left by an ended process whose id came round again
    // Non-blocking, so TakeRequests' draining loop stops once the queue is empty.
    machine::UniqueFd socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.valid() ||
        ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        return false;
    }
    endpoint_ = std::move(socket);
    return loop.Watch(endpoint_.get(), [this] { TakeRequests(); });
}

void ProcessDesktop::TakeRequests() {
    char datagram[8192];
    ssize_t got;
    // Takes every waiting datagram in turn. Ones that do not parse are dropped, and an empty read
    // or an error ends the drain.
    while ((got = ::recv(endpoint_.get(), datagram, sizeof(datagram), MSG_DONTWAIT)) > 0) {
        if (auto request = machine::ParseRequest(std::string_view(datagram, size_t(got)))) {
            Handle(*request);
        }
    }
}

// Writes the request's number to this process's taken file.
void ProcessDesktop::Taken(const machine::DesktopRequest& request) {
    machine::WriteMachineFile(machine::EndpointTakenPath(::getpid()),
                              std::to_string(request.number));
}

// For settext and select, the request is marked taken after the control changes. Every other verb
// is marked taken before its message is dispatched. atoi turns a non-numeric id such as "enter"
// into 0.
void ProcessDesktop::Handle(const machine::DesktopRequest& request) {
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
        // Only a listbox with the notify style hears about a selection made by request.
        const bool notify = ReadControl(
            handle, id,
            [](LiveControl* control) {
                return (control->source->style & machine::kLbsNotify) != 0;
            },
            false);
        if (notify) {
            // The control id goes in the low word and the notification in the high word. For
            // example, id 1001 with code 1 gives 1001 | 65536 = 66537.
            Dispatch(request.window, kWmCommand, uintptr_t(id) | (uintptr_t(kLbnSelChange) << 16),
                     0);
        }
        return;
    }
    Taken(request);
    if (request.verb == "click") {
        Dispatch(request.window, kWmCommand, uintptr_t(id) | (uintptr_t(kBnClicked) << 16), 0);
    } else if (request.verb == "key") {
        // Any key other than "enter" sends IDCANCEL.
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
        // The published menu is emptied before the chosen command reaches the procedure.
        Change(handle, [](LiveWindow& window) {
            window.menu.clear();
            return true;
        });
        Dispatch(request.window, kWmCommand, uintptr_t(id), 0);
    } else if (request.verb == "close") {
        Dispatch(request.window, kWmClose, 0, 0);
    } else if (request.verb == "endsession") {
        Dispatch(request.window, kWmEndSession, 1, 0);
    } else if (request.verb == "tray") {
        // Every tray icon of that window with that id gets the callback. An empty text stands for
        // a right click, sent as button down then button up in lParam. Otherwise the text is
        // parsed as the mouse message to pass.
        for (const machine::TrayIconRecord& icon : machine::ReadTrayIcons()) {
            if (icon.owner == request.window && icon.id == unsigned(id)) {
                if (request.text.empty()) {
                    Dispatch(icon.owner, icon.callbackMessage, icon.id, kWmRButtonDown);
                    Dispatch(icon.owner, icon.callbackMessage, icon.id, kWmRButtonUp);
                } else {
                    Dispatch(icon.owner, icon.callbackMessage, icon.id,
                             intptr_t(std::atoi(request.text.c_str())));
                }
            }
        }
    } else if (request.verb == "broadcast") {
        // A name that is not registered gives 0, and then nothing is sent. Otherwise every window
        // of this process gets the message with zero parameters.
        if (const unsigned message = machine::RegisteredMessage(request.text)) {
            for (uintptr_t number : WindowNumbers()) {
                Dispatch(number, message, 0, 0);
            }
        }
    }
}

}  // namespace tv::platform::posix
