#!/bin/sh
# logsetup's dialog on the simulated desktop, installed in the product folder beside
# Logprov.dll: the button offers the opposite of the publisher's state in English and Japanese,
# says what it did, warns with a box the dialog owns when the DLL is missing, icacls fails or
# wevtutil fails, shows "write error" without owner when the manifest cannot be written (also
# with a switch), leaves no temporary manifest; one dialog per session; "-i " and "/i" open the
# dialog. Runs on the machine of with_machine.sh.
# usage: logsetup_dialog_test.sh TVMACHINE LOGSETUP
set -eu
TVMACHINE="$1"
. "$(dirname "$0")/../support/kit.sh"
tab="$(printf '\t')"
product="$TV_MACHINE/programfiles/Vonel/tolvane2"
publisher='SOFTWARE\Microsoft\Windows\CurrentVersion\WINEVT\Publishers\{7c1e90b3-5a4d-4e62-9f07-b83a6d25c1e4}'
product_copy "$2" logsetup
echo stand-in >"$product/Logprov.dll"

installed() { tvm reg get "$publisher" ResourceFileName >/dev/null 2>&1; }
button() { tvm desktop controls "$n" | grep "^1$tab" | cut -f8; }
wait_button() {
    within 60 '[ "$(button)" = "'"$1"'" ]' || fail "button is not '$1': $(button)"
}
# Starts the dialog (arguments passed on) and sets n to its window, pid to its process.
open_dialog() {
    pid="$(tvm run 1 "$product/logsetup" "$@")"
    n="$(tvm desktop wait-window --session 1 --class TOLVANE2LOGSETUP --timeout 20000 | cut -f1)"
    [ -n "$n" ] || fail "no dialog"
    [ "$(tvm desktop class "$n")" = "TOLVANE2LOGSETUP${tab}background=5" ] ||
        fail "class: $(tvm desktop class "$n")"
}
# Presses the button, expects a box with ICON, CAPTION and TEXT owned by the dialog, answers it.
press_expecting_box() {
    tvm desktop click "$n" 1
    box="$(tvm desktop wait-box --session 1 --timeout 20000)" || fail "no box for '$3'"
    [ "$(echo "$box" | cut -f4,5,6,9,10)" = "$n$tab$1${tab}ok$tab$2$tab$3" ] || fail "box: $box"
    tvm desktop answer "$(echo "$box" | cut -f1)" ok >/dev/null
}
# Ends the dialog with Esc (which also waits until an earlier click has been handled).
close_dialog() {
    tvm desktop key "$n" esc
    [ "$(tvm wait --timeout 60000 "$pid" | cut -f2)" = 0 ] || fail "exit code of the dialog"
}
no_temporary_file() {
    [ -z "$(ls "$TV_MACHINE/temp" 2>/dev/null)" ] || fail "temporary file left: $(ls "$TV_MACHINE/temp")"
}
break_tool() {
    rm "$TV_MACHINE/system/$1"
    printf '#!/bin/sh\nexit 5\n' >"$TV_MACHINE/system/$1"
    chmod 755 "$TV_MACHINE/system/$1"
}

# English: install, then remove, each with its message; the button follows the state.
open_dialog
wait_button "Start logging"
[ "$(tvm desktop windows --session 1 | cut -f4,5,8)" = "TOLVANE2LOGSETUP${tab}129${tab}Start/Stop Log" ] ||
    fail "window: $(tvm desktop windows --session 1)"

# A second dialog in the session ends at once with 0 and shows nothing.
second="$(tvm run 1 "$product/logsetup")"
[ "$(tvm wait --timeout 60000 "$second" | cut -f2)" = 0 ] || fail "exit code of the second instance"
[ "$(tvm desktop windows --session 1 | wc -l)" = 1 ] || fail "a second dialog"

press_expecting_box none "Start/Stop Log" "Logging Started"
wait_button "Stop loggin"
installed || fail "not installed from the dialog"
press_expecting_box none "Start/Stop Log" "Logging Stopped"
wait_button "Start logging"
installed && fail "not removed from the dialog"
[ "$(tvm toolruns | cut -f1,3 | tr '\t\n' ': ')" = "icacls.exe:$product/Logprov.dll wevtutil.exe:im icacls.exe:$product/Logprov.dll wevtutil.exe:um " ] ||
    fail "tool runs: $(tvm toolruns)"
no_temporary_file

# The DLL missing: a warning the dialog owns, no tool started.
rm "$TV_MACHINE/toolruns" "$product/Logprov.dll"
press_expecting_box warning "Start/Stop Log" "Cannot find Logprov.DLL in the same folder"
echo stand-in >"$product/Logprov.dll"
[ -z "$(tvm toolruns)" ] || fail "a tool ran without the DLL: $(tvm toolruns)"

# wevtutil failing: a warning the dialog owns, with the nearest text the program has for it
# (the write error's); no success; the button keeps the real state.
break_tool wevtutil.exe
press_expecting_box warning "Start/Stop Log" "write error"
[ "$(button)" = "Start logging" ] || fail "button after wevtutil failed: $(button)"
close_dialog
installed && fail "installed although wevtutil failed"
no_temporary_file

# icacls failing: a warning the dialog owns; wevtutil never runs.
open_dialog
rm "$TV_MACHINE/toolruns"
break_tool icacls.exe
press_expecting_box warning "Start/Stop Log" "Cannot set permission on Logprov.DLL"
[ "$(button)" = "Start logging" ] || fail "button after a failed grant: $(button)"
[ -z "$(tvm toolruns)" ] || fail "a tool recorded a run: $(tvm toolruns)"
close_dialog
ln -sf "$TVMACHINE" "$TV_MACHINE/system/icacls.exe"
ln -sf "$TVMACHINE" "$TV_MACHINE/system/wevtutil.exe"

# Japanese from the product INI file; the close box ends the program.
printf '[options]\nlang=JPN\n' >"$product/tolvane2.ini"
open_dialog
wait_button "ログ開始"
[ "$(tvm desktop windows --session 1 | cut -f8)" = "ログ開始/停止" ] ||
    fail "Japanese title: $(tvm desktop windows --session 1)"
press_expecting_box none "ログ開始/停止" "開始しました"
wait_button "ログ停止"
press_expecting_box none "ログ開始/停止" "停止しました"
wait_button "ログ開始"
rm "$product/Logprov.dll"
press_expecting_box warning "ログ開始/停止" "同じフォルダに Logprov.DLL が見つかりません"
echo stand-in >"$product/Logprov.dll"
break_tool icacls.exe
press_expecting_box warning "ログ開始/停止" "Logprov.DLLのアクセス権限を変更できませんでした"
ln -sf "$TVMACHINE" "$TV_MACHINE/system/icacls.exe"
tvm desktop close "$n"
[ "$(tvm wait --timeout 60000 "$pid" | cut -f2)" = 0 ] || fail "exit code after the close box"
no_temporary_file

# The manifest cannot be written (logsetup's files may not grow past 1 KB): "write error" in a
# box without owner, with an empty title and only OK, in the dialog as with a switch; wevtutil
# does not run and no file is left.
rm -f "$product/tolvane2.ini" "$TV_MACHINE/toolruns"
limited_logsetup() {
    trap '' XFSZ
    ulimit -f 2
    TV_SESSION=1 exec "$product/logsetup" "$@"
}
limited() { # ARGS...: logsetup in session 1; sets pid
    background /dev/null limited_logsetup "$@"
    pid=$background_pid
}
answer_write_error() { # WHAT
    box="$(tvm desktop wait-box --session 1 --timeout 20000)" || fail "$1: no write error"
    [ "$(echo "$box" | cut -f4,5,6,9,10)" = "0${tab}none${tab}ok${tab}${tab}write error" ] ||
        fail "$1: box $box"
    tvm desktop answer "$(echo "$box" | cut -f1)" ok >/dev/null
}
limited
n="$(tvm desktop wait-window --session 1 --class TOLVANE2LOGSETUP --timeout 20000 | cut -f1)"
[ -n "$n" ] || fail "no dialog with the file size limit"
tvm desktop click "$n" 1
answer_write_error dialog
wait_button "Start logging"
tvm desktop key "$n" esc
wait_ended "$pid" "the dialog with the write error" || fail "dialog with the write error: exit code $?"
limited -i
answer_write_error switch
code=0
wait_ended "$pid" "the switch with the write error" || code=$?
[ "$code" = 1 ] || fail "switch with the write error: exit code $code"
[ "$(tvm toolruns | cut -f1 | tr '\n' ' ')" = "icacls.exe icacls.exe " ] ||
    fail "tool runs with the write error: $(tvm toolruns)"
installed && fail "installed although the manifest was not written"
no_temporary_file

# Only the whole switch is one: "-i " and "/i" open the dialog and change nothing.
rm -f "$TV_MACHINE/toolruns"
for line in "-i " "/i"; do
    open_dialog "$line"
    close_dialog
done
[ -z "$(tvm toolruns)" ] || fail "a switch with more than the letter ran a tool"
installed && fail "installed by a malformed switch"
echo "logsetup dialog: ok"
