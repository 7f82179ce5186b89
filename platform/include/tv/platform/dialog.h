#pragma once

// Dialogs from the programs' resource scripts, on both backends: the real dialog manager on
// Windows (CreateDialogParamW, IsDialogMessageW, the Dlg* calls); on the simulated machine the
// session's desktop builds the same template from the same .rc text (embedded into the program
// by tv_add_resources, cmake/resources.cmake), records every window and control for
// `tvmachine desktop`, and delivers its commands through the thread's message loop.
//
// A program writes its dialog procedure once, as a DialogProcedure that sees the Win32 messages
// with their Win32 numbers; the shells only create the dialog and run the loop.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tv/platform/window_handle.h"

namespace tv::platform {

// Window messages and notification codes with their Win32 values.
inline constexpr unsigned kWmNull = 0x0000;
inline constexpr unsigned kWmDestroy = 0x0002;
inline constexpr unsigned kWmClose = 0x0010;
inline constexpr unsigned kWmEndSession = 0x0016;
inline constexpr unsigned kWmInitDialog = 0x0110;
inline constexpr unsigned kWmCommand = 0x0111;
inline constexpr unsigned kWmTimer = 0x0113;
inline constexpr unsigned kWmRButtonDown = 0x0204;
inline constexpr unsigned kWmRButtonUp = 0x0205;
inline constexpr unsigned kWmApp = 0x8000;
inline constexpr unsigned kBnClicked = 0;

// ShowWindow commands.
inline constexpr int kSwHide = 0;
inline constexpr int kSwShowNormal = 1;
inline constexpr int kSwShow = 5;

// The low and high words of a WM_COMMAND wParam: the command id and the notification code.
inline constexpr int CommandId(uintptr_t wParam) {
    return int(wParam & 0xFFFF);
}
inline constexpr int CommandCode(uintptr_t wParam) {
    return int((wParam >> 16) & 0xFFFF);
}

// A dialog's procedure. The backends call it on the dialog's thread for every message of the
// dialog: WM_INITDIALOG, WM_COMMAND (buttons, Enter = the default button or IDOK, Esc = IDCANCEL,
// menu commands), WM_CLOSE (the close box), WM_ENDSESSION (the session ends), WM_TIMER,
// WM_DESTROY, posted and registered messages, the tray icon's callback message.
class DialogProcedure {
  public:
    virtual ~DialogProcedure() = default;
    // The result when the procedure handled the message; nothing hands it to the default
    // procedure (DefWindowProcW for a dialog of a registered class, the dialog manager's
    // default otherwise; on both, WM_CLOSE then destroys the window or sends IDCANCEL).
    virtual std::optional<intptr_t> OnMessage(WindowHandle dialog, unsigned message,
                                              uintptr_t wParam, intptr_t lParam) = 0;
};

// Background brush value of the menu's system colour (COLOR_MENU, index 4, plus one).
inline constexpr intptr_t kMenuColourBrush = 4 + 1;

// The window class that a template names with CLASS, whose window procedure is the dialog's
// procedure: class style 0, no class extra bytes, the dialog's window extra bytes
// (DLGWINDOWEXTRA), arrow cursor, no menu; icons and background brush as the program gives them.
struct DialogClass {
    std::string name;
    int icon = 0;       // resource id of the large icon, 0 for none
    int smallIcon = 0;  // resource id of the small icon, 0 for none
    // The class's background brush value: a system colour index plus one, as WNDCLASSEXW takes it.
    intptr_t background = 0;
};

// Registers the class with `procedure` (which must outlive its windows). False on failure.
bool RegisterDialogClass(const DialogClass& dialogClass, DialogProcedure& procedure);

// InitCommonControls (nothing to do on the simulated machine).
void InitCommonControls();

// Creates the modeless dialog of template `templateId` (CreateDialogParamW) on the calling
// thread. WM_INITDIALOG runs inside; null when the template is missing or WM_INITDIALOG's
// procedure destroyed it.
WindowHandle CreateModelessDialog(int templateId, DialogProcedure& procedure,
                                  WindowHandle owner = nullptr);

// The message loop of the calling thread: every message is offered to IsDialogMessageW of
// `dialog` first (Enter, Esc, Tab), the rest translated and dispatched. Returns the WM_QUIT
// wParam.
int RunDialogMessageLoop(WindowHandle dialog);

// PostQuitMessage for the calling thread's loop.
void PostQuit(int code);

// PostMessageW: the message reaches the window's procedure through its thread's loop.
bool PostWindowMessage(WindowHandle window, unsigned message, uintptr_t wParam, intptr_t lParam);

// RegisterWindowMessageW: the same number for the same name (ignoring case) in every program
// of the machine, from 0xC000 up; 0 on failure.
unsigned RegisterWindowMessageName(std::string_view name);

bool DestroyDialog(WindowHandle window);
bool ShowDialog(WindowHandle window, int showCommand);
bool IsDialogVisible(WindowHandle window);
bool SetForeground(WindowHandle window);
bool SetWindowTitle(WindowHandle window, const std::string& text);

// Controls of a dialog by id. Texts are UTF-8; `maxUnits` counts UTF-16 units with the
// terminator, as the W calls do (GetDlgItemTextW), and cuts the text there.
bool SetItemText(WindowHandle dialog, int id, const std::string& text);
std::string GetItemText(WindowHandle dialog, int id, size_t maxUnits);
// The single-byte forms (GetDlgItemTextA/SetDlgItemTextA): the ANSI code page on Windows,
// UTF-8 on the simulated machine; `bufferBytes` counts the terminator.
bool SetItemTextAnsi(WindowHandle dialog, int id, const std::string& text);
std::string GetItemTextAnsi(WindowHandle dialog, int id, size_t bufferBytes);
bool EnableItem(WindowHandle dialog, int id, bool enable);
bool IsItemEnabled(WindowHandle dialog, int id);
bool FocusItem(WindowHandle dialog, int id);

// List boxes: LB_ADDSTRING (the index, or -1), LB_SETCURSEL, LB_GETCURSEL (-1 for none). A
// sorted list box (LBS_SORT) keeps its entries in order, as Windows does.
int ListAddText(WindowHandle dialog, int id, const std::string& text);
bool ListSelect(WindowHandle dialog, int id, int index);
int ListSelection(WindowHandle dialog, int id);

// Timers of a window (SetTimer/KillTimer): WM_TIMER with the id every `ms` until killed.
bool SetWindowTimer(WindowHandle window, uintptr_t id, uint32_t ms);
bool KillWindowTimer(WindowHandle window, uintptr_t id);

// Screen rectangles in pixels.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
std::optional<ScreenRect> WindowBounds(WindowHandle window);  // GetWindowRect
std::optional<ScreenRect> WorkArea();  // SystemParametersInfoW(SPI_GETWORKAREA)
// MoveWindow with the same size, no repaint.
bool MoveWindowTo(WindowHandle window, int x, int y);

// A string of the program's string table (LoadStringW), cut to `maxUnits` UTF-16 units with
// the terminator; nothing when the id is missing.
std::optional<std::string> LoadResourceString(int id, size_t maxUnits);

}  // namespace tv::platform
