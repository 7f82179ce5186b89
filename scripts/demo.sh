#!/usr/bin/env bash
# The whole suite on a fresh simulated machine, told step by step with the machine's own record
# under each step: the logon service is installed; alice logs on at the console and bob at a
# remote-desktop client, each with a USB key; the service binds both sessions and TvWarden2 and
# TvSignal2 run there, a killed TvWarden2 is restarted by the watchdog; logsetup installs the event publisher; both keys are pulled and both
# sessions lock, with the records in the event log; keyfill types a Data slot and pinrelay keys
# in a one-time code on alice's desktop; the service is stopped and removed. With a Windows build
# the dialogs of the Windows programs are also shown under wine64 and saved as screenshots.
# Ends with a summary; a failing step says which and why, and the script exits non-zero.
# usage: scripts/demo.sh [LINUX_BUILD_DIR [WIN64_BUILD_DIR]]   (default build/linux, no Wine step)
set -eEuo pipefail
cd "$(dirname "$0")/.."
bin="$(cd "${1:-build/linux}" && pwd)"
win="${2:+$(cd "$2" && pwd)}"
TVMACHINE="$bin/tools/tvmachine/tvmachine"
. tests/support/kit.sh

# Steps: a title, the evidence under it, its time; a failure names the step and the reason.
steps=()
step_title=""
step_start=0
now_ms() { echo $(($(date +%s%N) / 1000000)); }
end_step() {
    if [ -n "$step_title" ]; then
        steps+=("$(printf '%6.1f s  %s' "$((($(now_ms) - step_start) / 100))e-1" "$step_title")")
    fi
}
step() {
    end_step
    step_title="$*"
    step_start="$(now_ms)"
    printf '\n== %d. %s\n' "$((${#steps[@]} + 1))" "$*"
}
on_fail() {
    trap - ERR
    echo "main job: FAILED in step \"$step_title\""
}
trap 'fail "the command \"$BASH_COMMAND\" failed (line $LINENO)"' ERR
# Polls a command (quietly) until it succeeds; gives up after LIMIT seconds.
wait_for() { # WHAT LIMIT COMMAND...
    local what="$1" limit="$2"
    shift 2
    within "$limit" "$@" >/dev/null 2>&1 || fail "no $what within $limit s"
}
local_clock() { read -r when && printf '%(%H:%M:%S)T\n' "$when"; }
# Listings under a line of column names, their times in local time.
local_times() {
    local when rest
    while IFS=$'\t' read -r when rest; do
        printf '%(%H:%M:%S)T\t%s\n' "$when" "$rest"
    done
}
sessions() { printf 'session\tstate\tWinStation\tprotocol\tuser\tlocked\n'; tvm session list; }
processes() { printf 'pid\tsession\timage\taccount\n'; tvm ps; }
runs_in() { tvm ps | awk -F'\t' -v s="$1" -v i="$2" '$2 == s && $3 == i' | grep -q .; }
gone() { ! tvm ps | cut -f1 | grep -qx "$1"; }
listening() { ls "$TV_MACHINE/notices/$1" | grep -q "^$2-"; }
locked_by_warden() { tvm actions | cut -f2,3 | grep -qx "$1	lock"; }
key_count() { tvm desktop keys --session 1 | grep -c . || true; }
more_keys_than() { [ "$(key_count)" -gt "$1" ]; }
# Enter has come up after the first N key events: the typed text is whole.
enter_up_after() { tvm desktop keys --session 1 | tail -n +"$(($1 + 1))" | cut -f4,6 | grep -qx "0x0D	up"; }

results="$bin/main-job/$(date +%Y%m%d-%H%M%S)"
# The machine goes at the end; what it recorded stays with the results.
keep_records() {
    mkdir -p "$results"
    for what in logs eventlog actions toolruns desktop/keys; do
        [ -e "$TV_MACHINE/$what" ] && cp -r "$TV_MACHINE/$what" "$results/" 2>/dev/null || true
    done
}
at_exit keep_records

alice_key=305419896
bob_key=1311768467
logonui='Software\Microsoft\Windows\CurrentVersion\Authentication\LogonUI'

step "a fresh simulated machine: alice at the console with her key, bob at a remote-desktop client with his"
machine_new
# A logon stamp binds for 30 s and the watchdog waits until it is 10 s old: the machine's clock
# stands still between the story's steps and moves only where the story says, so no step's
# outcome depends on how fast this host runs.
tvm clock hold
echo "the machine's clock is held at $(tvm clock | local_clock)"
tvm user add alice --domain VONEL --admin
tvm user add bob --domain VONEL
tvm session add 1 --console --user alice
tvm session add 2 --rdp --user bob
tvm key plug "$alice_key"
background "$TV_MACHINE/clientpeer.log" "$bin/tools/clientpeer/clientpeer" --session 2
wait_for "client-side peer" 10 test -e "$TV_MACHINE/clientpeer/2"
tvm client plug 2 "$bob_key"
for program in service/tolvane2_service warden/TvWarden2 signal/TvSignal2 logsetup/logsetup; do
    product_copy "$bin/$program"
done
# Logprov is linked into TvWarden2 here; logsetup looks for its DLL in the product folder.
echo "Logprov stand-in" >"$product/Logprov.dll"
sessions
echo "keys at the console (port 85):"
tvm key list
echo "keys at bob's remote-desktop client:"
tvm client list 2

step "the logon service is installed with tolvane2_service -install and runs as LocalSystem"
service_command() {
    local out="$TV_MACHINE/service_command.log"
    : >"$out"
    tvm wait --timeout 60000 "$(tvm run --system --log "$out" 0 "$product/tolvane2_service" "$@")" >/dev/null
    cat "$out"
}
installed="$(service_command -install)"
echo "$installed"
[ "$installed" = "Tolvane2 service is installed
Tolvane2 service is run" ] || fail "tolvane2_service -install printed: $installed"
printf 'service\tstate\tcheckpoint\texit code\tprocess\n'
tvm service list

step "alice and bob log on with their keys: the logon component reports each logon to the service"
# What LogonUI records at a logon through the key's tile.
class="$(tvm setting get LogonComponentClassId)"
for user in alice bob; do
    sid="$(tvm user list | awk -F'\t' -v u="$user" '$1 == u { print $3 }')"
    tvm reg set "$logonui\\UserTile" "$sid" "$class"
done
# Each logon reaches the service as a session-change notice, and its handler stamps LogonTime.
stamped() { tvm reg get "$logonui\\SessionData\\$1" LogonTime; }
printf 'session\tLogonTime (stamped by the service)\n'
for s in 1 2; do
    tvm session logon "$s" >/dev/null
    wait_for "LogonTime of session $s" 10 stamped "$s"
    printf '%s\t%s\n' "$s" "$(stamped "$s")"
done
report_logon() { # USER SERIAL
    local sid out
    sid="$(tvm user list | awk -F'\t' -v u="$1" '$1 == u { print $3 }')"
    out="$TV_MACHINE/logonstub.$1"
    tvm wait --timeout 60000 "$(tvm run --system --log "$out" 0 "$bin/tools/logonstub/logonstub" record "$2" 1 \
        "$sid" VONEL)" >/dev/null || true
    grep -q pong "$out"
}
wait_for "answer to alice's logon record" 30 report_logon alice "$alice_key"
echo "alice (key $alice_key, slot 1): $(cat "$TV_MACHINE/logonstub.alice")"
wait_for "answer to bob's logon record" 30 report_logon bob "$bob_key"
echo "bob (key $bob_key, slot 1): $(cat "$TV_MACHINE/logonstub.bob")"

step "the service binds both sessions: TvWarden2 runs at the console, TvSignal2 in the remote session"
bound() { tvm reg get "$logonui\\SessionData\\$1" TvTokenSlotNo; }
wait_for "binding of session 1" 60 bound 1
wait_for "binding of session 2" 60 bound 2
printf 'session\tTvTokenId\tTvTokenSlotNo\n'
for s in 1 2; do
    printf '%s\t%s\t%s\n' "$s" "$(tvm reg get "$logonui\\SessionData\\$s" TvTokenId)" "$(bound "$s")"
done
wait_for "TvWarden2 in session 1" 30 runs_in 1 TvWarden2.exe
wait_for "TvSignal2 in session 2" 30 runs_in 2 TvSignal2.exe
processes

step "the service's watchdog finds no TvWarden2 answering in the remote session and starts it"
tvm clock advance 11
echo "the machine's clock moves 11 s on, to $(tvm clock | local_clock): the logon stamps are old enough to be watched"
wait_for "TvWarden2 in session 2 (the watchdog ticks every 10 s)" 90 runs_in 2 TvWarden2.exe
processes

step "alice's TvWarden2 is killed: the watchdog (every 10 s) finds it silent and starts it again"
console_warden() { tvm ps | awk -F'\t' '$2 == 1 && $3 == "TvWarden2.exe" { print $1; exit }'; }
killed="$(console_warden)"
tvm kill "$killed" >/dev/null
restarted() { [ -n "$(console_warden)" ] && [ "$(console_warden)" != "$killed" ]; }
wait_for "restart of TvWarden2 in session 1" 60 restarted
echo "TvWarden2 $killed killed; TvWarden2 $(console_warden) started by the watchdog"
processes

step "logsetup -i installs the event publisher of Logprov (icacls and wevtutil on the machine)"
"$product/logsetup" -i || [ $? = 1 ] || fail "logsetup -i failed"
printf 'tool\texit code\targuments\n'
tvm toolruns
publisher='SOFTWARE\Microsoft\Windows\CurrentVersion\WINEVT\Publishers\{7c1e90b3-5a4d-4e62-9f07-b83a6d25c1e4}'
echo "publisher key: $(tvm reg get "$publisher" MessageFileName)"

step "alice pulls her key at the console: TvWarden2 locks session 1"
warden_pid="$(console_warden)"
wait_for "TvWarden2 watching the keys" 30 test -e "$TV_MACHINE/devices/1/$warden_pid"
tvm key unplug "$alice_key"
wait_for "lock of session 1" 30 locked_by_warden 1
sessions

step "bob pulls his key at the client: TvSignal2 relays the notice, TvWarden2 locks session 2"
remote_warden="$(tvm ps | awk -F'\t' '$2 == 2 && $3 == "TvWarden2.exe" { print $1; exit }')"
wait_for "TvWarden2 reading its mailslot" 30 test -e "$TV_MACHINE/mailslots/2/tvwarden2_vonel/000000002"
wait_for "TvWarden2 listening in session 2" 30 listening 2 "$remote_warden"
tvm client unplug 2 "$bob_key"
wait_for "lock of session 2" 30 locked_by_warden 2
sessions
echo "-- lock calls (TvWarden2 calls LockWorkStation five times in a row, one line per call;"
echo "   the service ends TvWarden2 on the lock notice, which may come before the fifth)"
printf 'time\tsession\taction\n'
tvm actions | local_times
echo "-- event log (Logprov: event id 3 = the workstation was locked; texts: key serial | slot)"
printf 'time\tsource\ttype\tevent id\ttexts\n'
tvm eventlog | local_times
# Each pulled key has its record. A poll of TvWarden2 that comes between the key event's lock
# and the end that the lock notice brings decides once more, as two deciders may, so a session
# can have two.
for key in "$alice_key" "$bob_key"; do
    tvm eventlog | grep -q "	Logprov	information	3	$key | 1\$" || fail "no lock record of key $key"
done
[ "$(tvm eventlog | grep -vc "	Logprov	information	3	\($alice_key\|$bob_key\) | 1\$" || true)" = 0 ] ||
    fail "the event log holds other records"

step "keyfill types Data slot 3 of alice's key into her desktop"
tvm session unlock 1 >/dev/null
tvm key plug "$alice_key"
tvm key provision "$alice_key" credential set
tvm key provision "$alice_key" slot 3 1357 "$(printf 'Hello 42\015')"
echo "slot 3 holds \"Hello 42\" and Enter, behind the PIN 1357"
keys_before="$(key_count)"
keyfill="$(tvm run 1 "$bin/keyfill/keyfill")"
window="$(tvm desktop wait-window --session 1 --class TVKeyfill | cut -f1)"
tvm desktop command "$window" 160   # the tray menu's "出力" shows the panel
panel_shown() { tvm desktop windows --session 1 | grep "^$window	" | cut -f6 | grep -qx visible; }
wait_for "keyfill's panel shown" 30 panel_shown
tvm desktop select "$window" 1004 Data3
tvm desktop set-text "$window" 1003 1357
started="$(now_ms)"
tvm desktop click "$window" 1
# Five seconds' wait, then each key down and up with 25 ms pacing.
wait_for "typed keys" 30 more_keys_than "$keys_before"
echo "the first key came $((($(now_ms) - started) / 1000)) s after the button"
wait_for "the whole text" 30 enter_up_after "$keys_before"
printf 'ms\tsession\tprocess\tvirtual key\tscan code\tdown/up\tcharacter\n'
tvm desktop keys --session 1
tvm desktop command "$window" 105   # "終了"
wait_for "keyfill to end" 30 gone "$keyfill"

step "pinrelay makes a one-time code from a PIN and keys it in"
keys_before="$(key_count)"
tvm run 1 "$bin/pinrelay/pinrelay" >/dev/null
window="$(tvm desktop wait-window --session 1 --class PinRelay | cut -f1)"
tvm desktop set-text "$window" 1006 1234
tvm desktop click "$window" 1
code_of() { tvm desktop controls "$window" | awk -F'\t' '$1 == 1003 { print $NF }'; }
has_code() { code_of | grep -q -- -; }
wait_for "a code in the dialog" 30 has_code
echo "PIN 1234 -> code $(code_of)"
tvm desktop click "$window" 1008
wait_for "keyed-in code" 30 enter_up_after "$keys_before"
echo "the keys (the minus as the keypad minus, then Enter):"
printf 'ms\tsession\tprocess\tvirtual key\tscan code\tdown/up\tcharacter\n'
tvm desktop keys --session 1 | tail -n +"$((keys_before + 1))"
tvm desktop key "$window" esc

if [ -n "$win" ]; then
    step "the Windows programs' dialogs under wine64 on a private display (screenshots)"
    # Screenshots newer than this mark are this run's.
    mkdir -p "$results"
    touch "$results/wine-start"
    if ! ctest --test-dir "$win" -R 'wine_dialog|win_dialog|win_gui' --output-on-failure --timeout 900 \
        >"$results/wine.log" 2>&1; then
        tail -40 "$results/wine.log"
        fail "a Windows dialog under wine64 failed (all its output: $results/wine.log)"
    fi
    grep -E 'Test +#|tests passed' "$results/wine.log"
fi

step "the service is stopped and removed"
for command in -stop -remove; do
    out="$(service_command "$command")"
    echo "tolvane2_service $command: $out"
done
[ -z "$(tvm service list)" ] || fail "the service is still installed"
processes
end_step

echo
echo "== summary"
echo "The service bound a console and a remote-desktop logon, kept TvWarden2 and TvSignal2"
echo "running there (a killed TvWarden2 was started again), and locked each session when its"
echo "key was pulled (a record of each key in the event log through the publisher that logsetup"
echo "installed); keyfill typed a Data slot and pinrelay keyed in a one-time code on alice's"
echo "desktop; the service was stopped and removed."
printf '%s\n' "${steps[@]}"
echo "The machine's logs, event log, lock calls, tool runs and key events: $results"
if [ -n "$win" ]; then
    echo "Screenshots of the Windows dialogs under wine64:"
    find "$win" -name '*.png' -newer "$results/wine-start" -printf '  %p\n' | sort
fi
