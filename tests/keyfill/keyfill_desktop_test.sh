#!/bin/sh
# keyfill on the simulated desktop, driven through `tvmachine desktop` as a user would: the
# hidden panel and its tray menu (on the right button's release only), the second instance, the
# four warnings, Data3 read with its PIN and typed 5 seconds later, Enter during a job, a run
# command, Caps Lock, another program's password field, Esc, the close box, "終了" and the
# session's end during a job. Runs on the machine of with_machine.sh (console session 1).
# usage: keyfill_desktop_test.sh TVMACHINE KEYFILL TEST_DIALOG
set -eu
TVMACHINE="$1"
keyfill="$2"
other_dialog="$3"
. "$(dirname "$0")/../support/kit.sh"
tab="$(printf '\t')"
control() {
    tvm desktop controls "$n" | grep "^$1$tab" | cut -f2-
}
visible() {
    tvm desktop windows --session 1 | grep "^$n$tab" | cut -f6
}
# The next box: checks icon, buttons, caption and text, answers OK.
expect_box() {
    box="$(tvm desktop wait-box --session 1 --timeout 30000)" || fail "no box for '$1'"
    [ "$(echo "$box" | cut -f5,6,9,10)" = "warning${tab}ok${tab}Keyfill$tab$1" ] ||
        fail "box: $box (wanted $1)"
    [ "$(echo "$box" | cut -f4)" = "$n" ] || fail "box not owned by the panel: $box"
    tvm desktop answer "$(echo "$box" | cut -f1)" ok
}

# A console session probes nothing, so even a silent TvSignal2 is never started.
mkdir -p "$TV_MACHINE/programfiles/Vonel/Tolvane2"
printf '#!/bin/sh\nexec sleep 60\n' >"$TV_MACHINE/programfiles/Vonel/Tolvane2/TvSignal2.exe"
chmod +x "$TV_MACHINE/programfiles/Vonel/Tolvane2/TvSignal2.exe"

pid="$(tvm run 1 "$keyfill")"
n="$(tvm desktop wait-window --session 1 --class tvkeyfill --timeout 30000 | cut -f1)"
wait_until 60 '[ "$(visible)" = hidden ]'
window="$(tvm desktop windows --session 1)"
[ "$(echo "$window" | cut -f4-6,8)" = "TVKeyfill${tab}103${tab}hidden${tab}Keyfill Panel" ] ||
    fail "window: $window"
[ "$(tvm desktop class "$n")" = "TVKeyfill${tab}background=5" ] || fail "class: $(tvm desktop class "$n")"
[ "$(tvm desktop items "$n" 1004 | cut -f3 | tr '\n' ' ')" = \
    "Data1 Data2 Data3 Data4 Data5 Data6 Data7 Data8 " ] || fail "entries: $(tvm desktop items "$n" 1004)"
[ "$(control 1004 | cut -f6)" = 0 ] || fail "first entry not selected: $(control 1004)"
[ "$(control 1003 | cut -f1,5)" = "edit${tab}password" ] || fail "PIN field: $(control 1003)"
[ "$(control 1 | cut -f1,7)" = "defbutton$tab(&O)出力" ] || fail "button: $(control 1)"
[ "$(tvm desktop tray --session 1 | cut -f1,2,6)" = "$n${tab}9500${tab}Keyfill" ] ||
    fail "tray icon: $(tvm desktop tray --session 1)"

# Explorer restarts: the icon comes back.
tvm desktop taskbar-restart --session 1
wait_until 60 '[ "$(tvm desktop tray --session 1 | cut -f1,2)" = "$n${tab}9500" ]'

# A second instance says so and ends; the first is untouched.
second="$(tvm run 1 "$keyfill")"
box="$(tvm desktop wait-box --session 1 --timeout 30000)"
[ "$(echo "$box" | cut -f3-6,9,10)" = \
    "$second${tab}0${tab}error${tab}ok${tab}Keyfill${tab}Another instance already running" ] ||
    fail "second instance: $box"
tvm desktop answer "$(echo "$box" | cut -f1)" ok
[ "$(tvm wait --timeout 60000 "$second" | cut -f2)" = 0 ] || fail "second instance's exit code"
[ "$(tvm desktop windows --session 1 | wc -l)" = 1 ] || fail "second window"

# The tray menu comes on the right button's release only: after every other mouse message of
# the icon (and a taskbar restart behind them, so that they have been handled) no menu is up.
for mouse in mousemove lbuttondown lbuttonup lbuttondblclk rbuttondown rbuttondblclk \
    mbuttondown mbuttonup; do
    tvm desktop tray-click "$n" 9500 "$mouse"
done
tvm desktop taskbar-restart --session 1
wait_until 60 '[ "$(tvm desktop tray --session 1 | cut -f1,2)" = "$n${tab}9500" ]'
[ -z "$(tvm desktop menu "$n")" ] || fail "a menu before the right button's release: $(tvm desktop menu "$n")"
# "出力" puts the panel at the work area's bottom-right corner.
tvm desktop work-area 0 40 1024 768
tvm desktop tray-click "$n" 9500 rbuttonup
wait_until 60 '[ -n "$(tvm desktop menu "$n")" ]'
[ "$(tvm desktop menu "$n" | tr '\t\n' '  ')" = "160 default 出力 0 separator  105 - 終了 " ] ||
    fail "menu: $(tvm desktop menu "$n")"
tvm desktop command "$n" 160
wait_until 60 '[ "$(visible)" = visible ]'
bounds="$(tvm desktop windows --session 1 | cut -f7)"
[ "${bounds#*,*,}" = "1024,768" ] || fail "bounds $bounds"
wait_until 60 '[ "$(control 1004 | cut -f4)" = focus ]'
tvm desktop key "$n" esc
wait_until 60 '[ "$(visible)" = hidden ]'
tvm desktop command "$n" 160
wait_until 60 '[ "$(visible)" = visible ]'
tvm desktop close "$n"
wait_until 60 '[ "$(visible)" = hidden ]'
tvm desktop command "$n" 160
wait_until 60 '[ "$(visible)" = visible ]'

# No key; then a key without a selection is impossible here (Data1 stays picked), an empty PIN,
# a wrong PIN (kept in the field).
tvm desktop click "$n" 1
expect_box "USBキー未接続"
tvm key plug 305419896
tvm key provision 305419896 credential set
tvm key provision 305419896 slot 3 1357 "$(printf '\007x06Ab1\007x02_\002\015')"
tvm desktop select "$n" 1004 Data3
tvm desktop click "$n" 1
expect_box "Pinを設定してください"
wait_until 60 '[ "$(control 1003 | cut -f4)" = focus ]'
tvm desktop set-text "$n" 1003 2468
tvm desktop click "$n" 1
expect_box "データ読み込みエラー"
[ "$(control 1003 | cut -f7)" = 2468 ] || fail "wrong PIN not kept: $(control 1003)"
[ "$(tvm key counter 305419896 | cut -f2)" = 1 ] || fail "wrong PIN not counted"

# Data3 with its PIN: typed about 5 seconds later; Enter during the job starts no second one.
# The click returns once the job runs, and the job begins with a 3 s wait of its own, so the
# Enter right behind it comes while the job runs, however slowly this tvmachine call starts.
tvm desktop set-text "$n" 1003 1357
tvm desktop click "$n" 1
tvm desktop key "$n" enter
wait_until 60 '[ "$(control 1 | cut -f2)" = enabled ]'
wait_until 60 '[ "$(visible)" = hidden ]'
wait_until 60 '[ "$(control 1003 | cut -f7)" = "" ]'
tvm desktop boxes --session 1 --open | grep -q . && fail "a box during the job"
keys="$(tvm desktop keys --session 1 | cut -f4,6 | tr '\t\n' ': ')"
# Shift tap; Shift+NonConvert; A with Shift, b, 1; a 1000 ms wait; _ as OEM_102 with Shift;
# Enter as a raw key.
expected="0x10:down 0x10:up 0x10:down 0x1D:down 0x1D:up 0x10:up 0x10:down 0x41:down 0x41:up 0x10:up "
expected="${expected}0x42:down 0x42:up 0x31:down 0x31:up 0x10:down 0xE2:down 0xE2:up 0x10:up 0x0D:down 0x0D:up "
[ "$keys" = "$expected" ] || fail "keys: $keys"
first_b="$(tvm desktop keys --session 1 | awk -F'\t' '$4 == "0x31" && $6 == "up" {print $1}')"
underscore="$(tvm desktop keys --session 1 | awk -F'\t' '$4 == "0xE2" && $6 == "down" {print $1}')"
[ $((underscore - first_b)) -ge 1000 ] || fail "the 7x02 wait: $first_b .. $underscore"

tvm ps | grep -q TvSignal2 && fail "TvSignal2 started in a console session"

# A run command with the kill-first flag: taskkill ends the running viewer, the shell opens it
# again with its parameters; Caps Lock on is switched off first.
mkdir -p "$TV_MACHINE/bin"
printf '#!/bin/sh\nexec sleep 60\n' >"$TV_MACHINE/bin/viewer.exe"
chmod +x "$TV_MACHINE/bin/viewer.exe"
old_viewer="$(tvm run 1 "$TV_MACHINE/bin/viewer.exe")"
tvm key provision 305419896 slot 2 1357 "$(printf '\005\004"'"'"'%s'"'"'  -x 1"z' "$TV_MACHINE/bin/viewer.exe")"
mkdir -p "$TV_MACHINE/desktop/capslock"
echo 1 >"$TV_MACHINE/desktop/capslock/1"
tvm desktop command "$n" 160
wait_until 60 '[ "$(visible)" = visible ]'
tvm desktop select "$n" 1004 Data2
tvm desktop set-text "$n" 1003 1357
tvm desktop click "$n" 1
# The job's last key, then the button enabled again: a poll for the disabled button between
# them could come after a quick job's end.
wait_until 60 '[ "$(tvm desktop keys --session 1 | tail -1 | cut -f4,6)" = "0x5A${tab}up" ]'
wait_until 60 '[ "$(control 1 | cut -f2)" = enabled ]'
[ "$(tvm wait --timeout 60000 "$old_viewer" | cut -f2)" = 1 ] || fail "the running viewer was not ended by taskkill"
runs="$(tvm shellruns | cut -f2-)"
[ "$runs" = "1${tab}taskkill$tab/F /T /IM viewer.exe
1${tab}open$tab$TV_MACHINE/bin/viewer.exe$tab-x 1" ] || fail "shell runs: $runs"
wait_until 60 'tvm ps | grep -q "${tab}1${tab}viewer.exe${tab}"'
keys="$(tvm desktop keys --session 1 | cut -f4,6 | tr '\t\n' ': ')"
case "$keys" in
*"0x10:down 0x10:up 0x10:down 0x14:down 0x14:up 0x10:up 0x10:down 0x1D:down 0x1D:up 0x10:up 0x5A:down 0x5A:up ") ;;
*) fail "Caps Lock or the text after the command: $keys" ;;
esac

# Another program's focused password field: the job types nothing, says "pass field" and
# enables the button again.
other="$(tvm run 1 "$other_dialog")"
m="$(tvm desktop wait-window --session 1 --class tvtestdialog --timeout 30000 | cut -f1)"
tvm desktop set-text "$m" 1001 ""
tvm desktop click "$m" 1
box="$(tvm desktop wait-box --session 1 --timeout 30000)"
tvm desktop answer "$(echo "$box" | cut -f1)" cancel
wait_until 60 '[ "$(tvm desktop controls "$m" | grep "^1001$tab" | cut -f5)" = focus ]'
before="$(tvm desktop keys --session 1 | wc -l)"
tvm desktop command "$n" 160
wait_until 60 '[ "$(visible)" = visible ]'
tvm desktop set-text "$n" 1003 1357
tvm desktop click "$n" 1
box="$(tvm desktop wait-box --session 1 --timeout 30000)" || fail "no pass field box"
[ "$(echo "$box" | cut -f4-6,9,10)" = "0${tab}none${tab}ok${tab}${tab}pass field" ] ||
    fail "pass field box: $box"
tvm desktop answer "$(echo "$box" | cut -f1)" ok
wait_until 60 '[ "$(control 1 | cut -f2)" = enabled ]'
[ "$(tvm desktop keys --session 1 | wc -l)" = $((before + 2)) ] ||
    fail "typed into a password field: $(tvm desktop keys --session 1 | tail -n +$((before + 1)))"
tvm kill "$other" >/dev/null

# "終了" while a job holds Ctrl down in a wait ends the program and takes the tray icon away;
# the job's end steps still let every key that went down go up, and nothing more is typed.
tvm key provision 305419896 slot 4 1357 "$(printf '\021\007x20a\021')"
job_keys() {
    tvm desktop keys --session 1 | tail -n +$((before + 1)) | cut -f4,6
}
# Every key of the job that went down went up.
all_up() {
    job_keys | awk -F'\t' '{ held[$1] += $2 == "down" ? 1 : -1 }
        END { for (key in held) if (held[key] != 0) exit 1 }'
}
# Data4 from the shown panel; returns once the job holds Ctrl down in its wait.
start_ctrl_job() {
    before="$(tvm desktop keys --session 1 | wc -l)"
    tvm desktop command "$n" 160
    wait_until 60 '[ "$(visible)" = visible ]'
    tvm desktop select "$n" 1004 Data4
    tvm desktop set-text "$n" 1003 1357
    tvm desktop click "$n" 1
    wait_until 60 'job_keys | grep -q "^0x11${tab}down$"'
}
start_ctrl_job
tvm desktop command "$n" 105
[ "$(tvm wait --timeout 60000 "$pid" | cut -f2)" = 0 ] || fail "exit code"
all_up || fail "a key left down by \"終了\" during a job: $(job_keys | tr '\t\n' ': ')"
job_keys | grep -q "^0x41$tab" && fail "typed on after \"終了\": $(job_keys | tr '\t\n' ': ')"
# The other program was ended from outside: its icon stays, as on Windows; keyfill's is gone.
tvm desktop tray --session 1 | cut -f1 | grep -qx "$n" && fail "tray icon left"
tvm desktop tray --session 1 | cut -f1 | grep -qx "$m" || fail "the ended program's icon was dropped"

# The session ends (WM_ENDSESSION) while a job holds Ctrl down in the same wait: every key that
# went down comes up, and nothing more is typed.
pid="$(tvm run 1 "$keyfill")"
n="$(tvm desktop wait-window --session 1 --class tvkeyfill --timeout 30000 | cut -f1)"
start_ctrl_job
tvm desktop end-session "$n"
# Unless the job stops, Ctrl comes up only after the wait and "a".
wait_until 60 all_up "a key still down 60 s after the session's end"
job_keys | grep -q "^0x41$tab" && fail "typed on after the session's end: $(job_keys | tr '\t\n' ': ')"
tvm kill "$pid" >/dev/null
echo PASS
