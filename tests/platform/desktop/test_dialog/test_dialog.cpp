// The procedure of the desktop's test dialog. It drives every facility the programs use:
// texts of both widths, a sorted notify list, a timer, a message box, the tray icon with its
// popup menu, the taskbar's re-creation, key events, hiding and moving the window.

#include "test_dialog.h"

#include <chrono>
#include <thread>

#include "test_dialog_resources.h"
#include "tv/platform/dialog.h"
#include "tv/platform/keyboard_input.h"
#include "tv/platform/message_box.h"
#include "tv/platform/tray_icon.h"

namespace tv::test {
namespace {

using namespace tv::platform;

// One id names the tray icon when it is added, re-added and deleted.
constexpr unsigned kTrayId = 9500;
// Tray notifications arrive as this message, carrying the mouse event in lParam.
constexpr unsigned kTrayMessage = kWmApp + 10;
constexpr uintptr_t kTimerId = 1;
// Compared with CommandCode(wParam) of the list's command to spot a selection change.
constexpr int kLbnSelChange = 1;

class TestDialog : public DialogProcedure {
  public:
    std::optional<intptr_t> OnMessage(WindowHandle dialog, unsigned message, uintptr_t wParam,
                                      intptr_t lParam) override {
        // taskbarCreated_ stays 0 until WM_INITDIALOG registers the message, so nothing matches
        // before then. After a taskbar re-creation the icon is added again and the result text
        // reports it.
        if (taskbarCreated_ != 0 && message == taskbarCreated_) {
            AddTrayIcon(dialog, kTrayId, kTrayMessage, IDI_TEST, "Test tray");
            SetItemText(dialog, IDC_TEST_RESULT, "tray again");
            return 0;
        }
        switch (message) {
            case kWmInitDialog:
                // A slow start: a desktop that listed the dialog before this returns would show
                // the template's title to the tests.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                // The title comes from the string table, replacing the template's title, with "?"
                // if the string cannot be loaded.
                SetWindowTitle(dialog, LoadResourceString(IDS_TEST_TITLE, 512).value_or("?"));
                // The entries are added unsorted, so a sorting list shows them reordered.
                for (const char* entry : {"Gamma", "alpha", "Beta"}) {
                    ListAddText(dialog, IDC_TEST_LIST, entry);
                }
                ListSelect(dialog, IDC_TEST_LIST, 0);
                FocusItem(dialog, IDC_TEST_LIST);
                // Registered before the first tray icon, so any later taskbar re-creation is
                // caught.
                taskbarCreated_ = RegisterWindowMessageName("TaskbarCreated");
                AddTrayIcon(dialog, kTrayId, kTrayMessage, IDI_TEST, "Test tray");
                SetWindowTimer(dialog, kTimerId, 50);
                return 0;
            case kWmTimer:
                // Killing the timer on its first tick makes it fire once, leaving "tick".
                KillWindowTimer(dialog, wParam);
                SetItemText(dialog, IDC_TEST_RESULT, "tick");
                return 0;
            case kWmCommand:
                return Command(dialog, wParam);
            case kTrayMessage:
                if (lParam == kWmRButtonUp) {
                    PopupMenu menu;
                    menu.AppendItem(IDM_TEST_SHOW,
                                    LoadResourceString(IDS_TEST_SHOW, 512).value_or("?"));
                    menu.AppendSeparator();
                    menu.AppendItem(IDM_TEST_EXIT, "終了");
                    menu.SetDefaultItem(0);
                    // Bringing the dialog to the foreground before Track and posting a null
                    // message after it lets the popup menu close when the user clicks elsewhere.
                    SetForeground(dialog);
                    menu.Track(dialog);
                    PostWindowMessage(dialog, kWmNull, 0, 0);
                }
                return 0;
            case kWmClose:
                // Closing only hides the dialog; only the Exit menu item destroys it.
                ShowDialog(dialog, kSwHide);
                return 0;
            case kWmDestroy:
                DeleteTrayIcon(dialog, kTrayId);
                // Removes the tray icon before the loop ends with code 7.
                PostQuit(7);
                return 0;
            default:
                return std::nullopt;
        }
    }

  private:
    // Returns 1 for each command it handles and nullopt for others, which leaves them to default
    // handling.
    std::optional<intptr_t> Command(WindowHandle dialog, uintptr_t wParam) {
        switch (CommandId(wParam)) {
            case kIdOk: {
                const std::string pin = GetItemTextAnsi(dialog, IDC_TEST_PIN, 32);
                // An empty PIN brings up a warning box; its answer id is shown and focus returns
                // to the PIN field.
                if (pin.empty()) {
                    const int answer =
                        ShowMessageBox(dialog, "Enter PIN", "Test", kMbOkCancel | kMbIconWarning);
                    SetItemText(dialog, IDC_TEST_RESULT, "answer=" + std::to_string(answer));
                    FocusItem(dialog, IDC_TEST_PIN);
                    return 1;
                }
                // The PIN is read and shown through the Ansi calls, while other results use
                // SetItemText, so both text widths are exercised.
                SetItemTextAnsi(
                    dialog, IDC_TEST_RESULT,
                    "pin=" + pin + " sel=" + std::to_string(ListSelection(dialog, IDC_TEST_LIST)));
                return 1;
            }
            case kIdCancel:
                ShowDialog(dialog, kSwHide);
                return 1;
            case IDC_TEST_LIST:
                if (CommandCode(wParam) == kLbnSelChange) {
                    SetItemText(dialog, IDC_TEST_RESULT,
                                "selected=" + std::to_string(ListSelection(dialog, IDC_TEST_LIST)));
                }
                return 1;
            case IDC_TEST_KEYS:
                // Sends keypad minus down and up, one Unicode character, and Return down and up.
                // The button then disables itself, so the keys go out once.
                SendKeyEvent(kVkSubtract, false);
                SendKeyEvent(kVkSubtract, true);
                SendUnicodeCharacter(u'字');
                SendKeyEvent(kVkReturn, false);
                SendKeyEvent(kVkReturn, true);
                EnableItem(dialog, IDC_TEST_KEYS, false);
                return 1;
            case IDM_TEST_SHOW: {
                auto area = WorkArea();
                auto bounds = WindowBounds(dialog);
                if (area && bounds) {
                    // Puts the window in the work area's bottom-right corner; for example, right
                    // 1920 and width 300 give a left edge of 1620.
                    MoveWindowTo(dialog, area->right - (bounds->right - bounds->left),
                                 area->bottom - (bounds->bottom - bounds->top));
                }
                ShowDialog(dialog, kSwShow);
                return 1;
            }
            case IDM_TEST_EXIT:
                DestroyDialog(dialog);
                return 1;
            default:
                return std::nullopt;
        }
    }

    unsigned taskbarCreated_ = 0;
};

}  // namespace

int RunTestDialog() {
    // Static so the procedure outlives the class registration and the dialog that both refer to
    // it.
    static TestDialog procedure;
    InitCommonControls();
    if (!RegisterDialogClass({"TvTestDialog", IDI_TEST, IDI_TEST, kMenuColourBrush}, procedure)) {
        // Both setup failures return 3, which differs from the 7 that WM_DESTROY passes to
        // PostQuit.
        return 3;
    }
    WindowHandle dialog = CreateModelessDialog(IDD_TEST_DIALOG, procedure);
    if (dialog == nullptr) {
        return 3;
    }
    return RunDialogMessageLoop(dialog);
}

}  // namespace tv::test
