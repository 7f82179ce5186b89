#!/bin/sh
# pinrelay.exe under wine64 on a private Xvfb display, driven from outside by tvwindriver: the
# dialog with its Japanese and its English texts (lang of its own INI file), Enter with an empty
# PIN shows "Enter PIN" in a box it owns, a code from the stand-in key that is the known-answer
# writer's code of the PIN for a second of the generation, Esc ends it with 0.
# Screenshots of each language's dialog, box and code are saved as PNG.
# usage: pinrelay_wine_dialog_test.sh WINE PINRELAY_EXE USBKEY_DLL PYTHON DRIVER_EXE
#        SCREENSHOT_DIR
set -eu
wine="$1"
program="$2"
usbkey="$3"
python="$4"
driver="$5"
shots="$6"
tab="$(printf '\t')"
. "$(dirname "$0")/../support/kit.sh"
# shellcheck source=../support/wine_gui.sh
. "$(dirname "$0")/../support/wine_gui.sh"
wine_gui_start

# The program beside the key library, one key on it, and the settings it reads.
mkdir -p "$work/app"
cp "$program" "$usbkey" "$work/app/"
serial=305419896
cipher=00112233445566778899aabbccddeeff
access_code=7351
host_word0=2471865493
host_word1=1093577326
printf 'code %s\n%s %s %08200d\n' "$access_code" "$serial" "$cipher" 0 >"$work/app/usbkeys.txt"
for setting in KeyAccessCode="$access_code" PinRelayHostWord0="$host_word0" \
    PinRelayHostWord1="$host_word1"; do
    wine_reg 'HKLM\SOFTWARE\Vonel\tolvane2\Settings' /v "${setting%%=*}" /t REG_SZ /d "${setting#*=}"
done

control_text() {
    drive controls "$hwnd" | grep "^$1$tab" | cut -f5
}

# LANG GENERATE KEY_IN ENTER_PIN: the texts of that language.
check() {
    printf '[options]\nlang=%s\n' "$1" >"$work/app/pinrelay.ini"
    start_app "$work/app/$(basename "$program")"
    hwnd="$(drive wait-window PinRelay)" || fail "no PinRelay dialog ($1)"
    [ "$(drive title "$hwnd")" = PinRelay ] || fail "title ($1): $(drive title "$hwnd")"
    [ "$(control_text 1)$tab$(control_text 1008)" = "$2$tab$3" ] ||
        fail "buttons ($1): $(drive controls "$hwnd")"
    shoot "pinrelay_$1"

    # Enter with an empty PIN: the default button's command.
    drive command "$hwnd" 1
    box="$(drive wait-window '#32770' PinRelay)" || fail "no message box ($1)"
    drive controls "$box" | cut -f5 | grep -qxF "$4" || fail "box ($1): $(drive controls "$box")"
    shoot "pinrelay_$1_enter_pin"
    drive click "$box" 1
    drive gone "$box" || fail "the box stayed ($1)"

    drive set-text "$hwnd" 1006 1234
    before="$(date +%s)"
    drive click "$hwnd" 1
    within 60 '[ -n "$(control_text 1003)" ]' || true
    after="$(date +%s)"
    code="$(control_text 1003)"
    "$python" "$(dirname "$0")/pin_code_vectors.py" --verify 1234 "$before" "$after" "$code" \
        "$serial" "$cipher" "$host_word0" "$host_word1" "$access_code" >/dev/null ||
        fail "'$code' is not the code of the PIN between $before and $after ($1)"
    shoot "pinrelay_$1_code"

    end_by_command "$hwnd" 2 0
}

check JPN "生成" "送出(5秒後）" "PINを入力してください"
check ENG Generate Key-in "Enter PIN"
echo "pinrelay wine dialog: ok, screenshots in $shots"
