#!/bin/sh
# logsetup.exe's dialog under wine64 on a private Xvfb display, read from outside by tvwindriver:
# the button reads "Start logging" while the publisher key is absent and "Stop loggin" while it
# is present; a screenshot of each is saved.
# usage: logsetup_win_dialog_test.sh WINE LOGSETUP_EXE DRIVER_EXE SCREENSHOT_FOLDER
set -eu
wine="$1"
exe="$2"
driver="$3"
shots="$4"
tab="$(printf '\t')"
publisher='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\WINEVT\Publishers\{7c1e90b3-5a4d-4e62-9f07-b83a6d25c1e4}'
. "$(dirname "$0")/../support/kit.sh"
# shellcheck source=../support/wine_gui.sh
. "$(dirname "$0")/../support/wine_gui.sh"
wine_gui_start

# STATE is "absent" or "present"; $2 the button text.
check() {
    start_app "$exe"
    hwnd="$(drive wait-window TOLVANE2LOGSETUP)" || fail "no logsetup dialog (publisher $1)"
    seen="$(drive title "$hwnd")$tab$(drive controls "$hwnd" | grep "^1$tab" | cut -f5)"
    [ "$seen" = "Start/Stop Log$tab$2" ] || fail "publisher $1: dialog shows '$seen'"
    shoot "logsetup_dialog_$1"
    drive close "$hwnd"
    drive gone "$hwnd" || fail "the dialog stayed after WM_CLOSE (publisher $1)"
    wait_ended "$app" "logsetup after WM_CLOSE (publisher $1)" || true
    app=""
}

check absent "Start logging"
wine_reg "$publisher" /v ResourceFileName /t REG_SZ /d 'C:\Logprov.dll'
check present "Stop loggin"
echo PASS
