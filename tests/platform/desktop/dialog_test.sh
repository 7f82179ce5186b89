#!/bin/sh
# The test dialog on the simulated desktop, driven through `tvmachine desktop` as a user would:
# its template and texts from the .rc, what a user may and may not do to its controls, Enter,
# Esc, the close box, a message box it owns, the tray icon and its popup menu, the taskbar's
# restart, typed keys, the work area, and its end. Runs on the machine of with_machine.sh.
# usage: dialog_test.sh TVMACHINE TEST_DIALOG
set -eu
TVMACHINE="$1"
dialog="$2"
. "$(dirname "$0")/../../support/kit.sh"
tab="$(printf '\t')"
result() { tvm desktop controls "$n" | grep "^1002$tab" | cut -f8; }
# Polls up to 60 s until the result field (1002) reads $1.
wait_result() {
    within 60 '[ "$(result)" = "'"$1"'" ]' ||
        fail "result field is not '$1': $(tvm desktop controls "$n" | grep "^1002$tab")"
}
control() {
    tvm desktop controls "$n" | grep "^$1$tab" | cut -f2-
}

# The dialog is listed once its WM_INITDIALOG has returned: its own title and list at once.
pid="$(tvm run 1 "$dialog")"
n="$(tvm desktop wait-window --session 1 --class tvtestdialog --timeout 20000 | cut -f1)"
[ "$(tvm desktop items "$n" 1003 | wc -l)" = 3 ] || fail "list before WM_INITDIALOG ended"
window="$(tvm desktop windows --session 1)"
[ "$window" = "$n${tab}1${tab}$pid${tab}TvTestDialog${tab}101${tab}visible${tab}0,0,285,174${tab}テスト \"dialog\"" ] ||
    fail "window record: $window"
tvm desktop windows --session 2 | grep -q . && fail "session 2 lists session 1's window"
wait_result tick

# The controls as the template made them and WM_INITDIALOG filled them.
[ "$(control 1001)" = "edit${tab}enabled${tab}visible${tab}-${tab}password,number${tab}-1${tab}" ] ||
    fail "PIN field: $(control 1001)"
[ "$(control 1003)" = "listbox${tab}enabled${tab}visible${tab}focus${tab}sorted,notify${tab}0${tab}" ] ||
    fail "list: $(control 1003)"
[ "$(tvm desktop items "$n" 1003 | cut -f3 | tr '\n' ' ')" = "alpha Beta Gamma " ] ||
    fail "sorted entries: $(tvm desktop items "$n" 1003)"
[ "$(control 1)" = "defbutton${tab}enabled${tab}visible${tab}-${tab}-${tab}-1${tab}OK" ] ||
    fail "OK button: $(control 1)"
[ "$(control 1006 | cut -f1,7)" = "button${tab}Keys" ] || fail "CONTROL button: $(control 1006)"
[ "$(control -1 | cut -f1 | tr '\n' ' ')" = "text icon " ] || fail "static controls: $(control -1)"

# What no user can do.
for refused in "set-text $n 1001 12a" "set-text $n 1002 x" "set-text $n 1 x" "click $n 1004" \
    "click $n 1005" "click $n 1001" "select $n 1003 Delta" "select $n 1003 3" "click $n 9999" \
    "click 9999 1"; do
    # shellcheck disable=SC2086
    tvm desktop $refused 2>/dev/null && fail "tvmachine desktop $refused was taken"
done

# A list pick notifies; Enter presses the default button, which reads the PIN and the pick.
tvm desktop select "$n" 1003 Gamma
wait_result selected=2
tvm desktop set-text "$n" 1001 1234
tvm desktop key "$n" enter
wait_result "pin=1234 sel=2"

# With the PIN emptied the button shows a box that the dialog owns; Cancel answers it.
tvm desktop set-text "$n" 1001 ""
tvm desktop click "$n" 1
box="$(tvm desktop wait-box --session 1)"
[ "$(echo "$box" | cut -f4-6,9,10)" = "$n${tab}warning${tab}okcancel${tab}Test${tab}Enter PIN" ] ||
    fail "box: $box"
tvm desktop click "$n" 1 2>/dev/null && fail "the dialog took a click while its box was open"
tvm desktop answer "$(echo "$box" | cut -f1)" cancel
wait_result answer=2
[ "$(control 1001 | cut -f4)" = focus ] || fail "focus after the box: $(control 1001)"

# Key events: keypad minus with its scan code, one Unicode character, Enter; in that order.
tvm desktop click "$n" 1006
within 60 '[ "$(tvm desktop keys --session 1 | wc -l)" -ge 6 ]' || true
[ "$(tvm desktop keys --session 1 | cut -f4-7 | tr '\n' ' ')" = \
    "0x6D${tab}0x4A${tab}down${tab}- 0x6D${tab}0x4A${tab}up${tab}- 0x00${tab}0x5B57${tab}down${tab}U+5B57 0x00${tab}0x5B57${tab}up${tab}U+5B57 0x0D${tab}0x1C${tab}down${tab}- 0x0D${tab}0x1C${tab}up${tab}- " ] ||
    fail "keys: $(tvm desktop keys --session 1)"
[ "$(control 1006 | cut -f2)" = disabled ] || fail "Keys button still enabled"
tvm desktop keys --session 2 | grep -q . && fail "session 2 shows session 1's keys"

# Esc hides; the tray icon's menu shows it again at the bottom right of the work area.
tvm desktop key "$n" esc
[ "$(tvm desktop windows | cut -f6)" = hidden ] || fail "Esc did not hide"
tvm desktop key "$n" enter 2>/dev/null && fail "a hidden dialog took Enter"
[ "$(tvm desktop tray --session 1)" = "$n${tab}9500${tab}1${tab}$pid${tab}108${tab}Test tray" ] ||
    fail "tray: $(tvm desktop tray)"
tvm desktop tray-click "$n" 9500
within 60 'tvm desktop menu "$n" | grep -q .' || true
[ "$(tvm desktop menu "$n" | tr '\n' ' ')" = "160${tab}default${tab}Show 0${tab}separator${tab} 105${tab}-${tab}終了 " ] ||
    fail "popup menu: $(tvm desktop menu "$n")"
tvm desktop work-area 0 40 800 600
tvm desktop command "$n" 160
within 60 '[ "$(tvm desktop windows | cut -f6,7)" = "visible${tab}515,426,800,600" ]' ||
    fail "shown from the menu: $(tvm desktop windows)"
tvm desktop menu "$n" | grep -q . && fail "the menu stayed open after its command"

# Explorer restarts: the icons go, and the program adds its own again.
tvm desktop taskbar-restart --session 1
wait_result "tray again"
[ "$(tvm desktop tray | cut -f2)" = 9500 ] || fail "tray icon not back: $(tvm desktop tray)"

# The close box hides (the procedure handles WM_CLOSE); the menu's exit ends the program.
tvm desktop close "$n"
within 60 '[ "$(tvm desktop windows | cut -f6)" = hidden ]' || fail "close box did not hide"
tvm desktop command "$n" 105
[ "$(tvm wait --timeout 60000 "$pid")" = "$pid${tab}7" ] || fail "exit code of the loop"
tvm desktop windows | grep -q . && fail "window left after the end"
tvm desktop tray | grep -q . && fail "tray icon left after the end"
echo "dialogs: ok"
