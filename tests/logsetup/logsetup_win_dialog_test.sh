#!/bin/sh
# logsetup.exe's dialog under wine64 on an Xvfb display: the button reads "Start logging" while
# the publisher key is absent and "Stop loggin" while it is present; a screenshot of each is
# saved. A prefix and a wineserver of its own, so no other test's display is in the way.
# usage: logsetup_win_dialog_test.sh WINE LOGSETUP_EXE PROBE_EXE SCREENSHOT_FOLDER
set -u
wine="$1"
exe="$2"
probe="$3"
shots="$4"
server="$(dirname "$wine")/wineserver"
publisher='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\WINEVT\Publishers\{7c1e90b3-5a4d-4e62-9f07-b83a6d25c1e4}'
root="$(mktemp -d /tmp/tvwine.XXXXXX)"
export WINEPREFIX="$root/prefix" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
xvfb_pid=""
cleanup() {
    "$server" -k >/dev/null 2>&1
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$root"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

mkfifo "$root/display"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$root/display" >/dev/null 2>&1 &
xvfb_pid=$!
read -r display <"$root/display" || fail "Xvfb did not start"
export DISPLAY=":$display"

mkdir -p "$WINEPREFIX" "$shots"
"$server" -p
"$wine" wineboot -i >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
# A title bar without a window manager.
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1

# STATE is "absent" or "present"; EXPECTED the button text.
check() {
    "$wine" "$exe" >/dev/null 2>&1 &
    seen="$("$wine" "$probe" 2>/dev/null | tr -d '\r')"
    [ "$seen" = "Start/Stop Log$(printf '\t')$2" ] || fail "publisher $1: dialog shows '$seen'"
    import -display "$DISPLAY" -window root "$shots/logsetup_dialog_$1.png" ||
        fail "no screenshot"
    "$wine" "$probe" close >/dev/null 2>&1
    wait $! || true
}

check absent "Start logging"
"$wine" reg add "$publisher" /v ResourceFileName /t REG_SZ /d 'C:\Logprov.dll' /f >/dev/null 2>&1
check present "Stop loggin"
echo PASS
