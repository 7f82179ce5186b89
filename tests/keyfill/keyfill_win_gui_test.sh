#!/bin/sh
# keyfill.exe under Wine on a private Xvfb display: the panel comes up hidden, shows from the
# tray command with its Japanese texts (screenshot saved as keyfill_panel.png in OUTDIR), hides
# and ends; the typing engine's keyboard types letters, digits and a kanji into an EDIT control.
# Both run inside keyfill_win_driver.exe, which prints a line per failed check.
# usage: keyfill_win_gui_test.sh WINE DRIVER_EXE KEYFILL_EXE OUTDIR
set -eu
wine="$1"
driver="$2"
exe="$3"
shots="$4"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# shellcheck source=../support/wine_gui.sh
. "$(dirname "$0")/../support/wine_gui.sh"
wine_gui_start

drive panel "Z:$exe" "Z:$work/panel.bmp" || { cat "$work/drive.out"; fail "panel"; }
[ -f "$work/panel.bmp" ] || fail "the driver saved no screenshot"
mkdir -p "$shots"
convert "$work/panel.bmp" -alpha off "$shots/keyfill_panel.png" || fail "screenshot keyfill_panel"
drive type || { cat "$work/drive.out"; fail "typing"; }
echo PASS
