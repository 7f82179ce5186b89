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
work="$(mktemp -d /tmp/tvgui.XXXXXX)"
server="$(dirname "$wine")/wineserver"
xvfb=""
app=""
cleanup() {
    if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; fi
    "$server" -k 2>/dev/null || true
    if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    if [ -f "$work/app.log" ]; then cat "$work/app.log" >&2; fi
    exit 1
}

# A display of our own first: Xvfb picks a free number and writes it to the descriptor.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 500); do
    [ -s "$work/display" ] && break
    sleep 0.02
done
[ -s "$work/display" ] || fail "Xvfb gave no display"
DISPLAY=":$(cat "$work/display")"
export DISPLAY

# A prefix of our own, booted on that display: the desktop process of a prefix keeps the display
# it started with, and the shared test prefix starts without one.
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
"$server" -p
"$wine" wineboot -i >"$work/boot.log" 2>&1 || { cat "$work/boot.log" >&2; fail "wineboot"; }
# Japanese text needs the IPA font behind the dialog font and Tahoma; without a window
# manager, Wine draws the title bars itself only when it does not leave them to one.
reg() {
    "$wine" reg add "$@" /f >/dev/null 2>&1 || fail "reg add $*"
}
reg 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' /v 'MS UI Gothic' /t REG_SZ /d IPAGothic
reg 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v Tahoma /t REG_MULTI_SZ /d 'ipag.ttf,IPAGothic'
reg 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N
reg 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0

# The driver's output without the line ends' carriage returns of a Windows console.
drive() {
    "$wine" "$driver" "$@" >"$work/drive.out" || return 1
    tr -d '\r' <"$work/drive.out"
}
shoot() {
    mkdir -p "$shots"
    import -window root "$shots/$1.png" || fail "screenshot $1"
}
result() {
    drive controls "$hwnd" | grep "^1002	" | cut -f5
}
wait_result() {
    for _ in $(seq 200); do
        [ "$(result)" = "$1" ] && return 0
        sleep 0.05
    done
    fail "result field is not '$1': $(result)"
}

"$wine" "$dialog" >"$work/app.log" 2>&1 &
app=$!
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

drive command "$hwnd" 105
drive gone "$hwnd" || fail "the dialog did not end"
status=0
wait "$app" || status=$?
app=""
[ "$status" = 7 ] || fail "exit code $status"
echo "wine dialog: ok, screenshots in $shots"
