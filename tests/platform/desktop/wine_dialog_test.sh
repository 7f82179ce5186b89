#!/bin/sh
# The test dialog of the Windows build under wine64 on a private Xvfb display, driven from
# outside by tvwindriver: the dialog from its .rc with its Japanese title, its controls, the PIN
# read on OK, the message box it owns answered with Cancel, and its end through the menu
# command; screenshots of the dialog and of the box are saved as PNG.
# It makes its own display and Wine prefix (about 10 s).
# usage: wine_dialog_test.sh WINE DIALOG_EXE DRIVER_EXE SCREENSHOT_DIR
set -eu
wine="$1"
dialog="$2"
driver="$3"
shots="$4"
. "$(dirname "$0")/../../support/kit.sh"
on_fail() {
    if [ -f "$work/app.log" ]; then cat "$work/app.log"; fi
}
# shellcheck source=../../support/wine_gui.sh
. "$(dirname "$0")/../../support/wine_gui.sh"
wine_gui_start

result() {
    drive controls "$hwnd" | grep "^1002	" | cut -f5
}
wait_result() {
    within 60 '[ "$(result)" = "'"$1"'" ]' || fail "result field is not '$1': $(result)"
}

start_app "$dialog"
hwnd="$(drive wait-window TvTestDialog)" || fail "no test dialog"
[ "$(drive title "$hwnd")" = 'テスト "dialog"' ] || fail "title: $(drive title "$hwnd")"
wait_result tick
controls="$(drive controls "$hwnd")"
for expected in "1001	Edit	enabled	visible	" "1	Button	enabled	visible	OK" \
    "1004	Button	disabled	visible	Disabled" "1005	Button	enabled	hidden	Hidden" \
    "1006	Button	enabled	visible	Keys"; do
    printf '%s\n' "$controls" | grep -qxF "$expected" || fail "no control '$expected' in: $controls"
done
printf '%s\n' "$controls" | grep -q '^1003	ListBox	' || fail "no list box: $controls"
shoot test_dialog

drive set-text "$hwnd" 1001 1234
drive click "$hwnd" 1
wait_result "pin=1234 sel=0"

drive set-text "$hwnd" 1001 ""
drive click "$hwnd" 1
box="$(drive wait-window '#32770' Test)" || fail "no message box"
drive controls "$box" | grep -q '^2	Button	enabled	visible	' || fail "box has no Cancel"
shoot test_dialog_box
drive click "$box" 2
wait_result answer=2

end_by_command "$hwnd" 105 7
echo "wine dialog: ok, screenshots in $shots"
