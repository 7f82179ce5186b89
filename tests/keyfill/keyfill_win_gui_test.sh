#!/bin/sh
# keyfill.exe under Wine on a private Xvfb display: the panel comes up hidden, shows from the
# tray command with its Japanese texts (screenshot saved as keyfill_panel.png in OUTDIR), hides
# and ends; the typing engine's keyboard types letters, digits and a kanji into an EDIT control;
# then keyfill beside the stand-in key DLL: its tray icon and menu, a second instance refused,
# the panel's warnings, and a Data slot of a key in the DLL's key file read with its PIN and
# typed by the typing thread into an EDIT control.
# All run inside keyfill_win_driver.exe, which prints a line per failed check.
# usage: keyfill_win_gui_test.sh WINE DRIVER_EXE KEYFILL_EXE KEYFILLHOOK_DLL USBKEY_DLL OUTDIR
set -eu
wine="$1"
driver="$2"
exe="$3"
hook="$4"
usbkey="$5"
shots="$6"
. "$(dirname "$0")/../support/kit.sh"
# shellcheck source=../support/wine_gui.sh
. "$(dirname "$0")/../support/wine_gui.sh"
wine_gui_start

drive panel "Z:$exe" "Z:$work/panel.bmp" || { cat "$work/drive.out"; fail "panel"; }
[ -f "$work/panel.bmp" ] || fail "the driver saved no screenshot"
mkdir -p "$shots"
convert "$work/panel.bmp" -alpha off "$shots/keyfill_panel.png" || fail "screenshot keyfill_panel"
drive type || { cat "$work/drive.out"; fail "typing"; }

# The program with the key library and the hook beside it; the driver writes the key file.
mkdir -p "$work/app"
cp "$exe" "$hook" "$usbkey" "$work/app/"
drive session "Z:$work/app/$(basename "$exe")" "Z:$work/app/usbkeys.txt" ||
    { tr -d '\r' <"$work/drive.out"; fail "session"; }
echo PASS
