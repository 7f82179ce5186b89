/*
 * Implements the desktop subcommands, which list and drive the machine's dialogs, message boxes,
 * tray icons and synthetic key events. DesktopVerb parses the options after the subcommand word
 * into DesktopArgs once, then dispatches by name through a table; each verb checks its own
 * positional words. Listing verbs read records through the machine library and print tab-separated
 * rows with escaped texts. Acting verbs resolve WINDOW and ID words to records, refuse what a user
 * could not do, and hand a request to the window's process through SendRequest. SendRequest then
 * polls that process's taken file. The verbs that wait poll every 10 ms through WaitFor.
 */
#include "desktop_verbs.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <functional>
#include <map>

#include "base/ascii_text.h"
#include "machine/desktop.h"
#include "machine/machine.h"
#include "machine/machine_sessions.h"
#include "tv/platform/clock.h"

namespace tv::tvmachine {
namespace {

// The polling step for every wait loop here. With the 10000 ms default, a wait makes about a
// thousand checks.
constexpr uint32_t kPollMs = 10;
constexpr uint32_t kDefaultWaitMs = 10000;

// The words of a desktop verb: options (--session S, --open, --timeout MS) and the rest.
struct DesktopArgs {
    // Set by --session. When it is empty, records of every session match.
    std::optional<uint32_t> session;
    // Set by --open, so that only boxes still open are listed. WaitBoxVerb forces it on.
    bool openOnly = false;
    // Set by --timeout. Only the wait-box and wait-window verbs pass it to WaitFor.
    uint32_t timeoutMs = kDefaultWaitMs;
    // Stored lowercased so that WindowSelected can compare it with a lowercased class name, which
    // makes --class case-insensitive.
    std::optional<std::string> className;
    // Positional words after the subcommand, in order. They are non-owning views of the argument
    // words.
    std::vector<std::string_view> words;
};

// Options may appear anywhere after `from`. A value option at the very end, such as a trailing
// --session, has no value and falls to the `--` branch. Like an unknown option or a non-numeric
// value, it rejects the whole line with nullopt.
std::optional<DesktopArgs> ParseDesktopArgs(const Args& args, size_t from) {
    DesktopArgs parsed;
    for (size_t i = from; i < args.size(); ++i) {
        if (args[i] == "--open") {
            parsed.openOnly = true;
        } else if (args[i] == "--class" && i + 1 < args.size()) {
            parsed.className = LowerAscii(args[++i]);
        } else if ((args[i] == "--session" || args[i] == "--timeout") && i + 1 < args.size()) {
            auto number = ParseNumber(args[i + 1]);
            if (!number) {
                return std::nullopt;
            }
            if (args[i] == "--session") {
                parsed.session = *number;
            } else {
                parsed.timeoutMs = *number;
            }
            // Skips the value word just consumed.
            ++i;
        } else if (args[i].substr(0, 2) == "--") {
            return std::nullopt;
        } else {
            parsed.words.push_back(args[i]);
        }
    }
    return parsed;
}

int Usage() {
    PrintDesktopUsage(stderr);
    return 2;
}

// Prints one tab-separated row per box. The answer column holds the button name only once the box
// is Answered, and - before that.
void PrintBox(const machine::MessageBoxRecord& box) {
    std::printf("%zu\t%u\t%d\t%zu\t%s\t%s\t%s\t%s\t%s\t%s\n", size_t(box.number), box.session,
                int(box.pid), size_t(box.owner),
                std::string(machine::BoxIconName(box.type)).c_str(),
                std::string(machine::BoxButtonsName(box.type)).c_str(),
                std::string(machine::BoxStateName(box.state)).c_str(),
                box.state == machine::BoxState::Answered
                    ? std::string(machine::ButtonName(box.answer)).c_str()
                    : "-",
                machine::EscapeDesktopText(box.caption).c_str(),
                machine::EscapeDesktopText(box.text).c_str());
}

// Polls `found` until it is true (exit code 0) or `timeoutMs` have passed (1).
int WaitFor(uint32_t timeoutMs, std::string_view what, const std::function<bool()>& found) {
    // `found` is checked before the timeout test, so even a timeout of 0 polls once. With
    // timeoutMs 25, checks run at waited 0, 10, 20 and 30; the wait then fails because 30 >= 25,
    // after about 30 ms of sleep.
    for (uint32_t waited = 0;; waited += kPollMs) {
        if (found()) {
            return 0;
        }
        if (waited >= timeoutMs) {
            return Fail("no " + std::string(what) + " within " + std::to_string(timeoutMs) + " ms");
        }
        platform::SleepMs(kPollMs);
    }
}

// Both filters are optional; a filter that is not set lets every box through.
bool Selected(const machine::MessageBoxRecord& box, const DesktopArgs& args) {
    return (!args.session || box.session == *args.session) &&
           (!args.openOnly || box.state == machine::BoxState::Open);
}

int BoxesVerb(const DesktopArgs& args) {
    if (!args.words.empty()) {
        return Usage();
    }
    for (const auto& box : machine::ReadBoxes()) {
        if (Selected(box, args)) {
            PrintBox(box);
        }
    }
    return 0;
}

int WaitBoxVerb(const DesktopArgs& given) {
    if (!given.words.empty()) {
        return Usage();
    }
    // Works on a copy so the caller's args stay unchanged. Only open boxes count as arrived,
    // whatever --open said.
    DesktopArgs args = given;
    args.openOnly = true;
    // Prints the first match in ReadBoxes' order and stops at it.
    return WaitFor(args.timeoutMs, "message box", [&] {
        for (const auto& box : machine::ReadBoxes()) {
            if (Selected(box, args)) {
                PrintBox(box);
                return true;
            }
        }
        return false;
    });
}

int AnswerVerb(const DesktopArgs& args) {
    if (args.words.size() != 2) {
        return Usage();
    }
    auto number = ParseNumber(args.words[0]);
    // A non-numeric NUMBER and an unknown box both end in the same message.
    auto box = number ? machine::ReadBox(*number) : std::nullopt;
    if (!box) {
        return Fail("no message box " + std::string(args.words[0]));
    }
    if (box->state != machine::BoxState::Open) {
        return Fail("message box " + std::string(args.words[0]) + " is not open");
    }
    // `close` maps to the close button of the box type. Any other word is tried as a button name,
    // and if that fails, as a numeric id such as 2.
    std::optional<int> button = args.words[1] == "close" ? machine::BoxCloseButton(box->type)
                                                         : machine::ButtonFromName(args.words[1]);
    if (!button) {
        button = ParseNumber(args.words[1]);
    }
    const std::vector<int> buttons = machine::BoxButtons(box->type);
    // However the button was named, it must be one the box type offers, so an id from another
    // button set is refused.
    if (!button || std::find(buttons.begin(), buttons.end(), *button) == buttons.end()) {
        return Fail("message box " + std::string(args.words[0]) + " (" +
                    std::string(machine::BoxButtonsName(box->type)) + ") has no button " +
                    std::string(args.words[1]));
    }
    // The answer goes to the box's own socket. A failed send is read as the box no longer waiting.
    if (!machine::SendDesktopDatagram(machine::BoxSocketPath(box->number),
                                      "answer " + std::to_string(*button))) {
        return Fail("message box " + std::string(args.words[0]) + " does not wait any more");
    }
    // The box's program records the answer; wait for it, so a listing after this shows it.
    return WaitFor(kDefaultWaitMs, "answer recorded by message box " + std::string(args.words[0]),
                   [&] {
                       auto now = machine::ReadBox(box->number);
                       // Done when the box record is gone or is no longer Open.
                       return !now || now->state != machine::BoxState::Open;
                   });
}

std::string Quoted(std::string_view text) {
    return machine::EscapeDesktopText(text);
}

// Bounds print as left,top,right,bottom in a single comma-joined column.
void PrintWindow(const machine::WindowRecord& window) {
    std::printf("%zu\t%u\t%d\t%s\t%d\t%s\t%d,%d,%d,%d\t%s\n", size_t(window.number), window.session,
                int(window.pid), Quoted(window.className).c_str(), window.templateId,
                window.visible ? "visible" : "hidden", window.left, window.top, window.right,
                window.bottom, Quoted(window.title).c_str());
}

// Prints the failure itself, so callers only return 1 on nullopt.
std::optional<machine::WindowRecord> WindowArg(std::string_view text) {
    auto number = ParseNumber(text);
    auto window = number ? machine::ReadWindow(*number) : std::nullopt;
    if (!window) {
        Fail("no window " + std::string(text));
    }
    return window;
}

const machine::ControlRecord* ControlArg(const machine::WindowRecord& window,
                                         std::string_view text) {
    for (const machine::ControlRecord& control : window.controls) {
        // Matches the decimal text of the id, so a word with a leading zero such as 07 does not
        // name control 7.
        if (std::to_string(control.id) == text) {
            return &control;
        }
    }
    Fail("window " + std::to_string(window.number) + " has no control " + std::string(text));
    return nullptr;
}

bool HasFlag(const machine::ControlRecord& control, std::string_view flag) {
    return std::find(control.flags.begin(), control.flags.end(), flag) != control.flags.end();
}

// A control named by the words WINDOW ID, and the window it is in.
struct ControlTarget {
    machine::WindowRecord window;
    machine::ControlRecord control;
};

// Copies the window and the control out. The pointer ControlArg returns points into the local
// window record and must not outlive it.
std::optional<ControlTarget> TargetArg(std::string_view window, std::string_view id) {
    auto found = WindowArg(window);
    const machine::ControlRecord* control = found ? ControlArg(*found, id) : nullptr;
    if (control == nullptr) {
        return std::nullopt;
    }
    return ControlTarget{*found, *control};
}

// The control when a user could reach it at all; else prints why not.
std::optional<ControlTarget> UsableArg(std::string_view window, std::string_view id) {
    auto target = TargetArg(window, id);
    if (!target) {
        return std::nullopt;
    }
    const std::string name = "control " + std::string(id);
    // A visible control inside a hidden window still counts as not visible.
    if (!target->window.visible || !target->control.visible) {
        Fail(name + " is not visible");
        return std::nullopt;
    }
    if (!target->control.enabled) {
        Fail(name + " is disabled");
        return std::nullopt;
    }
    return target;
}

// Sends the request to the window's program and waits until the program has taken it.
int SendRequest(const machine::WindowRecord& window, std::string_view verb, std::string id,
                std::string text) {
    // The owner of an open message box is disabled until the box is answered.
    for (const machine::MessageBoxRecord& box : machine::ReadBoxes()) {
        if (box.owner == window.number && box.state == machine::BoxState::Open) {
            return Fail("window " + std::to_string(window.number) + " waits for message box " +
                        std::to_string(box.number));
        }
    }
    machine::DesktopRequest request{machine::NextDesktopNumber(), std::string(verb), window.number,
                                    std::move(id), std::move(text)};
    // A request number of 0 counts as a failed send, the same as a datagram that cannot be
    // delivered.
    if (request.number == 0 || !machine::SendDesktopDatagram(machine::EndpointPath(window.pid),
                                                             machine::FormatRequest(request))) {
        return Fail("the program of window " + std::to_string(window.number) +
                    " takes no requests");
    }
    // The taken file holds a request number from the program. Any number at or above ours counts
    // as taken: if ours is 42 and the file holds 43, this returns 0.
    for (uint32_t waited = 0; waited < kDefaultWaitMs; waited += kPollMs) {
        auto taken = machine::ReadMachineFile(machine::EndpointTakenPath(window.pid));
        auto number = taken ? ParseNumber(*taken) : std::nullopt;
        if (number && *number >= request.number) {
            return 0;
        }
        // A process that has ended can never take the request, so the wait stops early instead of
        // running out the full 10000 ms.
        if (!machine::DesktopProcessAlive(window.pid)) {
            break;
        }
        platform::SleepMs(kPollMs);
    }
    return Fail("the program of window " + std::to_string(window.number) +
                " did not take the request (ended, or busy in a modal wait)");
}

// The record's class name is lowercased to match the already-lowercased --class value.
bool WindowSelected(const machine::WindowRecord& window, const DesktopArgs& args) {
    return (!args.session || window.session == *args.session) &&
           (!args.className || LowerAscii(window.className) == *args.className);
}

int WindowsVerb(const DesktopArgs& args) {
    if (!args.words.empty()) {
        return Usage();
    }
    for (const auto& window : machine::ReadWindows()) {
        if (WindowSelected(window, args)) {
            PrintWindow(window);
        }
    }
    return 0;
}

int WaitWindowVerb(const DesktopArgs& args) {
    if (!args.words.empty()) {
        return Usage();
    }
    // Unlike wait-box, no state is forced. Any window that matches session and class counts,
    // hidden ones included.
    return WaitFor(args.timeoutMs, "window", [&] {
        for (const auto& window : machine::ReadWindows()) {
            if (WindowSelected(window, args)) {
                PrintWindow(window);
                return true;
            }
        }
        return false;
    });
}

int ControlsVerb(const DesktopArgs& args) {
    if (args.words.size() != 1) {
        return Usage();
    }
    auto window = WindowArg(args.words[0]);
    if (!window) {
        return 1;
    }
    for (const machine::ControlRecord& control : window->controls) {
        std::string flags;
        for (const std::string& flag : control.flags) {
            // Flags are joined with commas, for example number,readonly; a control with no flags
            // prints -.
            flags += (flags.empty() ? "" : ",") + flag;
        }
        std::printf("%d\t%s\t%s\t%s\t%s\t%s\t%d\t%s\n", control.id, control.kind.c_str(),
                    control.enabled ? "enabled" : "disabled",
                    control.visible ? "visible" : "hidden", control.focused ? "focus" : "-",
                    flags.empty() ? "-" : flags.c_str(), control.selection,
                    Quoted(control.text).c_str());
    }
    return 0;
}

int ClassVerb(const DesktopArgs& args) {
    if (args.words.size() != 1) {
        return Usage();
    }
    auto window = WindowArg(args.words[0]);
    if (!window) {
        return 1;
    }
    std::printf("%s\tbackground=%lld\n", Quoted(window->className).c_str(),
                static_cast<long long>(window->background));
    return 0;
}

int ItemsVerb(const DesktopArgs& args) {
    if (args.words.size() != 2) {
        return Usage();
    }
    // Uses TargetArg rather than UsableArg, so the entries of a hidden or disabled list can still
    // be read.
    auto target = TargetArg(args.words[0], args.words[1]);
    if (!target) {
        return 1;
    }
    const machine::ControlRecord* control = &target->control;
    // The selected mark compares each index with control.selection, so when selection is -1 no row
    // is marked.
    for (size_t i = 0; i < control->items.size(); ++i) {
        std::printf("%zu\t%s\t%s\n", i, int(i) == control->selection ? "selected" : "-",
                    Quoted(control->items[i]).c_str());
    }
    return 0;
}

int SetTextVerb(const DesktopArgs& args) {
    if (args.words.size() != 3) {
        return Usage();
    }
    auto target = UsableArg(args.words[0], args.words[1]);
    if (!target) {
        return 1;
    }
    const machine::WindowRecord* window = &target->window;
    const machine::ControlRecord* control = &target->control;
    // Only edit and combobox controls take typed text. Other kinds are refused before any request
    // is sent.
    if (control->kind != "edit" && control->kind != "combobox") {
        return Fail("control " + std::to_string(control->id) + " (" + control->kind +
                    ") takes no typed text");
    }
    if (HasFlag(*control, "readonly")) {
        return Fail("control " + std::to_string(control->id) + " is read-only");
    }
    const std::string_view text = args.words[2];
    // A number field takes only ASCII digits, so -5 or 1.5 is refused. An empty TEXT passes this
    // check.
    if (HasFlag(*control, "number") &&
        text.find_first_not_of("0123456789") != std::string_view::npos) {
        return Fail("control " + std::to_string(control->id) + " takes digits only");
    }
    return SendRequest(*window, "settext", std::to_string(control->id), std::string(text));
}

int SelectVerb(const DesktopArgs& args) {
    if (args.words.size() != 3) {
        return Usage();
    }
    auto target = UsableArg(args.words[0], args.words[1]);
    if (!target) {
        return 1;
    }
    const machine::WindowRecord* window = &target->window;
    const machine::ControlRecord* control = &target->control;
    // A word that parses as a number is taken as an index first and is looked up as entry text
    // only when it does not parse. So an entry whose text is 3 can be picked only by its own
    // index.
    std::optional<uint32_t> index = ParseNumber(args.words[2]);
    // The loop stops at the first entry whose text matches, so duplicate entry texts resolve to
    // the first one.
    for (size_t i = 0; !index && i < control->items.size(); ++i) {
        if (control->items[i] == args.words[2]) {
            index = uint32_t(i);
        }
    }
    // Both ways, the index must lie inside the list: index 5 in a list of 3 entries fails.
    if (!index || *index >= control->items.size()) {
        return Fail("control " + std::to_string(control->id) + " has no entry " +
                    std::string(args.words[2]));
    }
    return SendRequest(*window, "select", std::to_string(control->id), std::to_string(*index));
}

int ClickVerb(const DesktopArgs& args) {
    if (args.words.size() != 2) {
        return Usage();
    }
    auto target = UsableArg(args.words[0], args.words[1]);
    if (!target) {
        return 1;
    }
    const machine::WindowRecord* window = &target->window;
    const machine::ControlRecord* control = &target->control;
    // Checkboxes are clicked like buttons. Every other kind is refused here.
    if (control->kind != "button" && control->kind != "defbutton" && control->kind != "checkbox") {
        return Fail("control " + std::to_string(control->id) + " is no button");
    }
    return SendRequest(*window, "click", std::to_string(control->id), "");
}

int KeyVerb(const DesktopArgs& args) {
    if (args.words.size() != 2 || (args.words[1] != "enter" && args.words[1] != "esc")) {
        return Usage();
    }
    auto window = WindowArg(args.words[0]);
    if (!window) {
        return 1;
    }
    // Only the window's visibility is checked. The key goes to the window, not to a single
    // control, so no control state is tested.
    if (!window->visible) {
        return Fail("window " + std::string(args.words[0]) + " is not visible");
    }
    return SendRequest(*window, "key", std::string(args.words[1]), "");
}

int CloseVerb(const DesktopArgs& args) {
    if (args.words.size() != 1) {
        return Usage();
    }
    auto window = WindowArg(args.words[0]);
    // Close, end-session and command check no visibility, so they reach hidden windows too.
    return window ? SendRequest(*window, "close", "", "") : 1;
}

int EndSessionVerb(const DesktopArgs& args) {
    if (args.words.size() != 1) {
        return Usage();
    }
    auto window = WindowArg(args.words[0]);
    return window ? SendRequest(*window, "endsession", "", "") : 1;
}

int CommandVerb(const DesktopArgs& args) {
    // The command id must parse as a number, but it is sent as the original word.
    if (args.words.size() != 2 || !ParseNumber(args.words[1])) {
        return Usage();
    }
    auto window = WindowArg(args.words[0]);
    return window ? SendRequest(*window, "command", std::string(args.words[1]), "") : 1;
}

int MenuVerb(const DesktopArgs& args) {
    if (args.words.size() != 1) {
        return Usage();
    }
    auto window = WindowArg(args.words[0]);
    if (!window) {
        return 1;
    }
    for (const machine::MenuItemRecord& item : window->menu) {
        // A separator is reported as separator even if it is also marked default.
        std::printf("%u\t%s\t%s\n", item.command,
                    item.separator   ? "separator"
                    : item.isDefault ? "default"
                                     : "-",
                    Quoted(item.text).c_str());
    }
    return 0;
}

int TrayVerb(const DesktopArgs& args) {
    if (!args.words.empty()) {
        return Usage();
    }
    for (const machine::TrayIconRecord& icon : machine::ReadTrayIcons()) {
        // Without --session, every icon is listed.
        if (!args.session || icon.session == *args.session) {
            std::printf("%zu\t%u\t%u\t%d\t%d\t%s\n", size_t(icon.owner), icon.id, icon.session,
                        int(icon.pid), icon.icon, Quoted(icon.tip).c_str());
        }
    }
    return 0;
}

// The mouse messages a tray icon's callback hears, by the names `tray-click` takes.
std::optional<unsigned> MouseMessage(std::string_view name) {
    // Maps the names `tray-click` accepts to the mouse message values. A name that is not in the
    // table makes tray-click print usage.
    static constexpr std::pair<std::string_view, unsigned> kMessages[] = {
        {"mousemove", 0x200},     {"lbuttondown", 0x201}, {"lbuttonup", 0x202},
        {"lbuttondblclk", 0x203}, {"rbuttondown", 0x204}, {"rbuttonup", 0x205},
        {"rbuttondblclk", 0x206}, {"mbuttondown", 0x207}, {"mbuttonup", 0x208},
        {"mbuttondblclk", 0x209},
    };
    for (const auto& [known, message] : kMessages) {
        if (known == name) {
            return message;
        }
    }
    return std::nullopt;
}

int TrayClickVerb(const DesktopArgs& args) {
    if (args.words.size() != 2 && args.words.size() != 3) {
        return Usage();
    }
    std::string message;
    // With no MOUSE word the message text stays empty; the usage text describes that case as a
    // right-click.
    if (args.words.size() == 3) {
        const auto known = MouseMessage(args.words[2]);
        if (!known) {
            return Usage();
        }
        message = std::to_string(*known);
    }
    // If OWNER or ID does not parse, nothing in the loop matches, so the verb reports no such tray
    // icon.
    auto owner = ParseNumber(args.words[0]);
    auto id = ParseNumber(args.words[1]);
    for (const machine::TrayIconRecord& icon : machine::ReadTrayIcons()) {
        if (owner && id && icon.owner == *owner && icon.id == *id) {
            if (!machine::DesktopProcessAlive(icon.pid)) {
                // The pointer passes over the icon of an ended program: it goes.
                std::error_code error;
                // Errors from the removal are ignored, because the click fails either way.
                std::filesystem::remove(machine::TrayIconPath(icon.owner, icon.id), error);
                return Fail("tray icon " + std::string(args.words[1]) + " of window " +
                            std::string(args.words[0]) + " is gone: its program has ended");
            }
            auto window = machine::ReadWindow(icon.owner);
            // The request goes to the owner window's program and carries the icon id and the mouse
            // message.
            return window ? SendRequest(*window, "tray", std::to_string(icon.id), message) : 1;
        }
    }
    return Fail("no tray icon " + std::string(args.words[1]) + " of window " +
                std::string(args.words[0]));
}

int TaskbarRestartVerb(const DesktopArgs& args) {
    if (!args.words.empty()) {
        return Usage();
    }
    // Explorer's restart loses every icon; the programs hear "TaskbarCreated" to add theirs.
    std::error_code error;
    // Icons are removed before the broadcast, so icons the programs add back on hearing it are not
    // removed by this loop.
    for (const machine::TrayIconRecord& icon : machine::ReadTrayIcons()) {
        if (!args.session || icon.session == *args.session) {
            std::filesystem::remove(machine::TrayIconPath(icon.owner, icon.id), error);
        }
    }
    std::vector<pid_t> told;
    int result = 0;
    for (const auto& window : machine::ReadWindows()) {
        // Sends one broadcast per process, not per window: a pid that has already been told is
        // skipped.
        if ((!args.session || window.session == *args.session) &&
            std::find(told.begin(), told.end(), window.pid) == told.end()) {
            told.push_back(window.pid);
            // Exit codes are OR-ed, so the result is 0 only when every request returned 0. One
            // failure does not stop the remaining requests.
            result |= SendRequest(window, "broadcast", "", "TaskbarCreated");
        }
    }
    return result;
}

int KeysVerb(const DesktopArgs& args) {
    if (!args.words.empty()) {
        return Usage();
    }
    std::optional<uint64_t> first;
    for (const machine::KeyEventRecord& event : machine::ReadKeyEvents()) {
        if (args.session && event.session != *args.session) {
            continue;
        }
        // Times print relative to the first event that passed the session filter. For example,
        // events at 5000 and 5120 ms print as 0 and 120.
        if (!first) {
            first = event.timeMs;
        }
        char character[16] = "-";
        // For a Unicode input the scan code holds the UTF-16 unit, so it is shown again in U+XXXX
        // form.
        if (event.unicode) {
            std::snprintf(character, sizeof(character), "U+%04X", event.scanCode);
        }
        std::printf("%llu\t%u\t%d\t0x%02X\t0x%02X\t%s\t%s\n",
                    static_cast<unsigned long long>(event.timeMs - *first), event.session,
                    int(event.pid), event.virtualKey, event.scanCode, event.up ? "up" : "down",
                    character);
    }
    return 0;
}

int WorkAreaVerb(const DesktopArgs& args) {
    if (args.words.size() != 4) {
        return Usage();
    }
    std::string value;
    for (std::string_view word : args.words) {
        int number = 0;
        // from_chars must consume the whole word, so 10px or an empty word prints usage. Negative
        // numbers are accepted.
        auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
        if (error != std::errc() || end != word.data() + word.size()) {
            return Usage();
        }
        if (!value.empty()) {
            value += ',';
        }
        // Numbers are written back as text, so the words 0 0 1024 728 are stored as 0,0,1024,728
        // followed by a newline.
        value += std::to_string(number);
    }
    return machine::WriteMachineFile(machine::MachinePath("machine/work_area"), value + "\n")
               ? 0
               : Fail("cannot write the work area");
}

}  // namespace

int DesktopVerb(const Args& args) {
    if (args.empty()) {
        return Usage();
    }
    // Options are parsed before the subcommand is looked up, so a bad option prints usage even for
    // a known verb. Every verb accepts every option and ignores the ones it does not use.
    auto parsed = ParseDesktopArgs(args, 1);
    if (!parsed) {
        return Usage();
    }
    const std::string_view sub = args[0];
    // The table is built once, on the first call. Its keys are string literals, so the views stay
    // valid.
    static const std::map<std::string_view, int (*)(const DesktopArgs&)> verbs = {
        {"boxes", BoxesVerb},
        {"wait-box", WaitBoxVerb},
        {"answer", AnswerVerb},
        {"windows", WindowsVerb},
        {"wait-window", WaitWindowVerb},
        {"controls", ControlsVerb},
        {"class", ClassVerb},
        {"items", ItemsVerb},
        {"set-text", SetTextVerb},
        {"select", SelectVerb},
        {"click", ClickVerb},
        {"key", KeyVerb},
        {"close", CloseVerb},
        {"end-session", EndSessionVerb},
        {"command", CommandVerb},
        {"menu", MenuVerb},
        {"tray", TrayVerb},
        {"tray-click", TrayClickVerb},
        {"taskbar-restart", TaskbarRestartVerb},
        {"keys", KeysVerb},
        {"work-area", WorkAreaVerb},
    };
    auto verb = verbs.find(sub);
    // An unknown subcommand prints usage with exit code 2.
    return verb == verbs.end() ? Usage() : verb->second(*parsed);
}

// Writes the help text for the desktop verbs to `out`. Usage sends it to stderr.
void PrintDesktopUsage(std::FILE* out) {
    std::fputs(
        R"(  desktop boxes [--session S] [--open]
      The message boxes shown on the machine's desktops, oldest first: number, session,
      process id, owner window (0: none), icon (none|error|question|warning|information),
      buttons (ok|okcancel|abortretryignore|yesnocancel|yesno|retrycancel|canceltrycontinue),
      state (open|answered|gone: its program ended while it was open), the button that
      answered it (- while open), caption, text. Texts are escaped: \\ \t \n \r.
  desktop wait-box [--session S] [--timeout MS]
      Waits (default 10000 ms) for an open message box and prints it as `boxes` does; exit
      code 1 when none came.
  desktop answer NUMBER BUTTON
      Answers an open box with one of its buttons (ok, cancel, abort, retry, ignore, yes, no,
      tryagain, continue, or the button's id), or `close` for the close box (cancel, or ok on a
      box with OK alone). The box's ShowMessageBox returns that button's id. Returns once the
      program has taken the answer.
  desktop windows [--session S] [--class NAME]
      The dialogs of the programs: number, session, process id, window class (#32770 for the
      dialog manager's own), template id, visible|hidden, bounds in pixels
      (left,top,right,bottom), title.
  desktop wait-window [--session S] [--class NAME] [--timeout MS]
      Waits (default 10000 ms) for such a window and prints it as `windows` does. A dialog is
      listed once its WM_INITDIALOG has returned.
  desktop class WINDOW
      Its window class and the class's background brush value (background=N; 0 for none).
  desktop controls WINDOW
      Its controls in template order: id, kind (text, icon, edit, button, defbutton, checkbox,
      groupbox, listbox, combobox, or the class of another CONTROL), enabled|disabled,
      visible|hidden, focus|-, flags (password, number, readonly, sorted, notify, or -), the
      selected entry (-1: none), text.
  desktop items WINDOW ID
      The entries of a list: index, selected|-, text.
  desktop set-text WINDOW ID TEXT
      Types TEXT into an edit field, replacing its text, as a user can: refused for a
      read-only, disabled or hidden field, and for other than digits in a number field.
  desktop select WINDOW ID INDEX|TEXT
      Picks a list entry (a notify list hears LBN_SELCHANGE).
  desktop click WINDOW ID
      Presses an enabled, visible button (WM_COMMAND with BN_CLICKED).
  desktop key WINDOW enter|esc
      Enter (the focused push button, else the enabled default button, else IDOK) or Esc
      (IDCANCEL) in a visible dialog.
  desktop close WINDOW
      The close box (WM_CLOSE).
  desktop end-session WINDOW
      The session ends: WM_ENDSESSION with wParam TRUE, as Windows sends it to every top-level
      window at a log-off or shut-down, hidden ones too. The machine does not end the program
      afterwards, as Windows would; `kill` does.
  desktop command WINDOW ID
      A menu command (WM_COMMAND); closes the popup menu the window tracks.
  desktop menu WINDOW
      The popup menu the window tracks: command, default|separator|-, text.
  desktop tray [--session S]
      The tray icons: owner window, icon id, session, process id, icon resource, tip. An icon
      stays until its program deletes it, also after the program ended (as on Windows).
  desktop tray-click WINDOW ID [MOUSE]
      Right-clicks the icon: its callback message with WM_RBUTTONDOWN, then WM_RBUTTONUP; with
      MOUSE only that message (mousemove, lbuttondown, lbuttonup, lbuttondblclk, rbuttondown,
      rbuttonup, rbuttondblclk, mbuttondown, mbuttonup, mbuttondblclk). The icon of an ended
      program goes when the pointer reaches it: the click fails.
  desktop taskbar-restart [--session S]
      Explorer restarts: every tray icon of the session goes, and each program with windows
      there gets the registered message "TaskbarCreated".
  desktop keys [--session S]
      The synthetic key events, oldest first: milliseconds after the first listed, session,
      process id, virtual key, scan code (JIS layout; the UTF-16 unit of a Unicode input),
      down|up, the character of a Unicode input (U+XXXX) or -.
  desktop work-area LEFT TOP RIGHT BOTTOM
      Sets the desktop's work area in pixels (default 0 0 1024 728).
  Requests to a program (set-text, select, click, key, close, end-session, command, tray-click)
  return once the program has taken them; what it does then shows in the listings. A window
  that owns an open message box takes none: answer the box first.
)",
        out);
}

}  // namespace tv::tvmachine
