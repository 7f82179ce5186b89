#!/bin/sh
# Wake-ups and memory of idle programs on a simulated machine: the logon service (installed and
# running), a console TvWarden2, and a remote-desktop TvWarden2 and TvSignal2, each with its key
# plugged and nothing happening. Counts the context switches (voluntary and not) of every thread
# of each program over a quiet period and prints them beside the wake-ups that the programs' own
# timers account for; then each program's resident and proportional set size.
# usage: bench/idle_wakeups_bench.sh [BUILD_DIR [SECONDS]]   (default build/bench, 30 s)
set -eu
build="${1:-build/bench}"
seconds="${2:-30}"
TVMACHINE="$build/tools/tvmachine/tvmachine"
service="$build/service/tolvane2_service"
warden="$build/warden/TvWarden2"
signal="$build/signal/TvSignal2"
peer="$build/tools/clientpeer/clientpeer"
data='Software\Microsoft\Windows\CurrentVersion\Authentication\LogonUI\SessionData'
. "$(dirname "$0")/../tests/support/kit.sh"
machine_new
alice_and_bob
tvm key plug 424242
background /dev/null "$peer" --session 2
wait_until 60 "[ -e '$TV_MACHINE/clientpeer/2' ]" "the client-side peer did not start"
tvm client plug 2 434343
tvm reg set "$data\\1" TvTokenId 424242
tvm reg set "$data\\1" TvTokenSlotNo 1
tvm reg set "$data\\2" TvTokenId 434343
tvm reg set "$data\\2" TvTokenSlotNo 1

tvm wait --timeout 60000 "$(tvm run --system 0 "$service" -install)" >/dev/null
service_pid="$(tvm service status 'Tolvane2 Service' | head -1 | cut -f5)"
console_pid="$(tvm run 1 "$warden")"
# TvSignal2 first, so that the remote TvWarden2's probe finds it answering.
signal_pid="$(tvm run 2 "$signal")"
wait_until 60 "ls '$TV_MACHINE/notices/2' 2>/dev/null | grep -q '^$signal_pid-'" \
    "TvSignal2 did not listen for session notices"
remote_pid="$(tvm run 2 "$warden")"
# Start-up done: the remote watcher's first poll comes 3.5 s after its start.
sleep 5

# Context switches of every thread of a process: "TID NAME COUNT" lines.
switches() {
    for status in /proc/"$1"/task/*/status; do
        awk -v tid="$(basename "$(dirname "$status")")" '
            /^Name:/ { name = $2 }
            /_ctxt_switches:/ { count += $2 }
            END { print tid, name, count }' "$status" 2>/dev/null || true
    done
}
for pid in "$service_pid" "$console_pid" "$remote_pid" "$signal_pid"; do
    [ -d "/proc/$pid" ] || { echo "idle_wakeups_bench: process $pid ended early" >&2; exit 1; }
    switches "$pid" >"$TV_MACHINE/before.$pid"
done
sleep "$seconds"

# Prints the wake-ups of one program in the period, its threads', and the timers' share.
report() {
    switches "$2" >"$TV_MACHINE/after.$2"
    awk -v what="$1" -v expected="$3" -v seconds="$seconds" '
        FNR == NR { before[$1] = $3; next }
        {
            woke = $3 - before[$1]
            total += woke
            threads = threads sprintf("  thread %s (%s): %d\n", $1, $2, woke)
        }
        END {
            printf "%-18s %6d wake-ups in %d s; its timers: %s\n%s", what, total, seconds, expected, threads
        }' "$TV_MACHINE/before.$2" "$TV_MACHINE/after.$2"
}
per() { echo "$(($seconds * 1000 / $1)) ($2, every $1 ms)"; }
echo "== wake-ups of idle programs (context switches of all their threads)"
sum() { echo "$(($seconds * 1000 / $1 + $seconds * 1000 / $3)) ($2 every $1 ms, $4 every $3 ms)"; }
report "tolvane2_service" "$service_pid" "$(sum 1500 'the stop-waiting work item' 10000 'the watchdog')"
report "TvWarden2 console" "$console_pid" "$(per 3000 'the responder')"
report "TvWarden2 remote" "$remote_pid" "$(sum 3000 'the responder' 10000 'the key poll')"
report "TvSignal2" "$signal_pid" "$(sum 3000 'the responder' 2500 'the notice read cycle')"
echo "(a thread started during the period counts from its start; one that ended is left out)"

echo "== memory of the idle programs"
memory() {
    awk -v what="$1" '/^Rss:/ { rss = $2 } /^Pss:/ { pss = $2 }
        END { printf "%-18s RSS %6d kB  PSS %6d kB\n", what, rss, pss }' "/proc/$2/smaps_rollup"
}
memory "tolvane2_service" "$service_pid"
memory "TvWarden2 console" "$console_pid"
memory "TvWarden2 remote" "$remote_pid"
memory "TvSignal2" "$signal_pid"
