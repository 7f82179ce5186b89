#pragma once

// The resource scripts (.rc) of the programs as the simulated machine's desktop reads them: the
// same files the Windows build compiles, in this subset of rc syntax:
//   #include "header.h" (a header given with the script; <...> includes are skipped),
//   #define NAME expression, #pragma code_page(65001) / once, // and /* */ comments;
//   LANGUAGE; STRINGTABLE; MENU with POPUP and MENUITEM (also SEPARATOR); DIALOG and DIALOGEX
//   with STYLE, EXSTYLE, CAPTION, CLASS, FONT and MENU; the controls LTEXT, RTEXT, CTEXT,
//   EDITTEXT, PUSHBUTTON, DEFPUSHBUTTON, COMBOBOX, LISTBOX, GROUPBOX, CHECKBOX, AUTOCHECKBOX,
//   ICON and CONTROL; ICON resources and the manifest (RT_MANIFEST, 24); ACCELERATORS and
//   other BEGIN...END resources are skipped whole.
// Expressions: numbers (decimal, 0x hexadecimal), names of #define and the Win32 constants the
// scripts use, joined with | and +, unary -, NOT name (removes those bits), parentheses.
// Internal to the posix backend.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tv::machine {

struct ControlTemplate {
    std::string statement;    // LTEXT, EDITTEXT, CONTROL, ... as written (upper case)
    std::string windowClass;  // button, edit, static, listbox, combobox, or CONTROL's class
    std::string text;
    int id = 0;
    uint32_t style = 0;  // with the statement's own style and WS_CHILD | WS_VISIBLE
    uint32_t exStyle = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

struct DialogTemplate {
    int id = 0;
    bool extended = false;
    std::string className;  // CLASS, empty for the dialog manager's own
    std::string caption;
    std::string fontName;
    int fontSize = 0;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int menu = 0;
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<ControlTemplate> controls;
};

struct MenuItemTemplate {
    int command = 0;  // 0 for POPUP and SEPARATOR
    std::string text;
    bool separator = false;
    std::vector<MenuItemTemplate> items;  // of a POPUP
};

struct ResourceScript {
    std::map<int, std::string> strings;
    std::map<int, DialogTemplate> dialogs;
    std::map<int, std::vector<MenuItemTemplate>> menus;
    std::vector<int> icons;
    bool manifest = false;
};

struct ResourceFile {
    std::string name;  // as #include names it
    std::string text;
};

struct ResourceScriptError {
    std::string message;  // "<file>:<line>: <what>"
};

// Parses `script`; `headers` are the files its quoted #include lines may name.
std::variant<ResourceScript, ResourceScriptError> ParseResourceScript(
    const ResourceFile& script, const std::vector<ResourceFile>& headers);

// Win32 style bits the desktop reads.
inline constexpr uint32_t kWsVisible = 0x10000000;
inline constexpr uint32_t kWsDisabled = 0x08000000;
inline constexpr uint32_t kWsTabStop = 0x00010000;
inline constexpr uint32_t kWsCaption = 0x00C00000;
inline constexpr uint32_t kDsCenter = 0x0800;
inline constexpr uint32_t kEsPassword = 0x0020;
inline constexpr uint32_t kEsReadOnly = 0x0800;
inline constexpr uint32_t kEsNumber = 0x2000;
inline constexpr uint32_t kBsTypeMask = 0x000F;
inline constexpr uint32_t kBsDefPushButton = 0x0001;
inline constexpr uint32_t kLbsNotify = 0x0001;
inline constexpr uint32_t kLbsSort = 0x0002;

}  // namespace tv::machine
