#include "desktop_verbs.h"

#include <algorithm>

#include "desktop_posix.h"
#include "tv/platform/clock.h"

namespace tv::tvmachine {
namespace {

namespace posix = platform::posix;

constexpr uint32_t kPollMs = 10;
constexpr uint32_t kDefaultWaitMs = 10000;

// The words of a desktop verb: options (--session S, --open, --timeout MS) and the rest.
struct DesktopArgs {
    std::optional<uint32_t> session;
    bool openOnly = false;
    uint32_t timeoutMs = kDefaultWaitMs;
    std::vector<std::string_view> words;
};

std::optional<DesktopArgs> ParseDesktopArgs(const Args& args, size_t from) {
    DesktopArgs parsed;
    for (size_t i = from; i < args.size(); ++i) {
        if (args[i] == "--open") {
            parsed.openOnly = true;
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

void PrintBox(const posix::MessageBoxRecord& box) {
    std::printf(
        "%zu\t%u\t%d\t%zu\t%s\t%s\t%s\t%s\t%s\t%s\n", size_t(box.number), box.session, int(box.pid),
        size_t(box.owner), std::string(posix::BoxIconName(box.type)).c_str(),
        std::string(posix::BoxButtonsName(box.type)).c_str(),
        std::string(posix::BoxStateName(box.state)).c_str(),
        box.state == posix::BoxState::Answered ? std::string(posix::ButtonName(box.answer)).c_str()
                                               : "-",
        posix::EscapeDesktopText(box.caption).c_str(), posix::EscapeDesktopText(box.text).c_str());
}

bool Selected(const posix::MessageBoxRecord& box, const DesktopArgs& args) {
    return (!args.session || box.session == *args.session) &&
           (!args.openOnly || box.state == posix::BoxState::Open);
}

int BoxesVerb(const DesktopArgs& args) {
    if (!args.words.empty()) {
        return Usage();
    }
    for (const auto& box : posix::ReadBoxes()) {
        if (Selected(box, args)) {
            PrintBox(box);
        }
    }
    return 0;
}

int WaitBoxVerb(DesktopArgs args) {
    if (!args.words.empty()) {
        return Usage();
    }
    args.openOnly = true;
    for (uint32_t waited = 0;; waited += kPollMs) {
        for (const auto& box : posix::ReadBoxes()) {
            if (Selected(box, args)) {
                PrintBox(box);
                return 0;
            }
        }
        if (waited >= args.timeoutMs) {
            return Fail("no message box within " + std::to_string(args.timeoutMs) + " ms");
        }
        platform::SleepMs(kPollMs);
    }
}

int AnswerVerb(const DesktopArgs& args) {
    if (args.words.size() != 2) {
        return Usage();
    }
    auto number = ParseNumber(args.words[0]);
    auto box = number ? posix::ReadBox(*number) : std::nullopt;
    if (!box) {
        return Fail("no message box " + std::string(args.words[0]));
    }
    if (box->state != posix::BoxState::Open) {
        return Fail("message box " + std::string(args.words[0]) + " is not open");
    }
    std::optional<int> button = args.words[1] == "close" ? posix::BoxCloseButton(box->type)
                                                         : posix::ButtonFromName(args.words[1]);
    if (!button) {
        button = ParseNumber(args.words[1]);
    }
    const std::vector<int> buttons = posix::BoxButtons(box->type);
    if (!button || std::find(buttons.begin(), buttons.end(), *button) == buttons.end()) {
        return Fail("message box " + std::string(args.words[0]) + " (" +
                    std::string(posix::BoxButtonsName(box->type)) + ") has no button " +
                    std::string(args.words[1]));
    }
    if (!posix::SendDesktopDatagram(posix::BoxSocketPath(box->number),
                                    "answer " + std::to_string(*button))) {
        return Fail("message box " + std::string(args.words[0]) + " does not wait any more");
    }
    // The box's program records the answer; wait for it, so a listing after this shows it.
    while (auto now = posix::ReadBox(box->number)) {
        if (now->state != posix::BoxState::Open) {
            break;
        }
        platform::SleepMs(kPollMs);
    }
    return 0;
}

}  // namespace

int DesktopVerb(const Args& args) {
    if (args.empty()) {
        return Usage();
    }
    auto parsed = ParseDesktopArgs(args, 1);
    if (!parsed) {
        return Usage();
    }
    const std::string_view sub = args[0];
    if (sub == "boxes") {
        return BoxesVerb(*parsed);
    }
    if (sub == "wait-box") {
        return WaitBoxVerb(*parsed);
    }
    if (sub == "answer") {
        return AnswerVerb(*parsed);
    }
    return Usage();
}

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
)",
        out);
}

}  // namespace tv::tvmachine
