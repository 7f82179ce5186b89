#!/bin/sh
# Time from the client's key notice to the recorded lock in a remote-desktop session: the
# logon key is pulled at the client (`tvmachine client unplug`, whose peer sends
# "disconnected"), TvSignal2 relays it to the session's mailslots and TvWarden2 locks. Each
# round starts both programs anew (the lock ends them); the time runs from the moment the peer
# writes the notice (its own record) to the first lock line, so the unplug command's process
# start is not in it. Prints every round and the median.
# usage: bench/signal_relay_bench.sh [BUILD_DIR] [ROUNDS]   (defaults build/bench, 20)
set -eu
build="${1:-build/bench}"
rounds="${2:-20}"
TVMACHINE="$build/tools/tvmachine/tvmachine"
warden="$build/warden/TvWarden2"
signal="$build/signal/TvSignal2"
peer="$build/tools/clientpeer/clientpeer"
# Only the relayed notice may act: TvWarden2's own poll is pushed far away.
export TV_WARDEN_TIMINGS="first=600000,next=600000,probe=1000"
export TV_SIGNAL_TIMINGS="responder=100"
data='Software\Microsoft\Windows\CurrentVersion\Authentication\LogonUI\SessionData'
. "$(dirname "$0")/../tests/support/kit.sh"
machine_new
tvm user add bob
tvm session add 2 --rdp --user bob
tvm reg set "$data\\2" TvTokenId 424242
tvm reg set "$data\\2" TvTokenSlotNo 1
background /dev/null "$peer" --session 2 --notice-times "$TV_MACHINE/notice-times"
wait_until 60 "[ -e '$TV_MACHINE/clientpeer/2' ]" "the client-side peer did not start"

now_us() { echo $(($(date +%s%N) / 1000)); }
listening() { ls "$TV_MACHINE/notices/2" 2>/dev/null | grep -q "^$1-"; }
round() {
    rm -f "$TV_MACHINE/actions"
    tvm session unlock 2 >/dev/null
    tvm client plug 2 424242
    s="$(tvm run 2 "$signal")"
    wait_until 60 "listening $s" "TvSignal2 did not listen for session notices"
    w="$(tvm run 2 "$warden")"
    wait_until 60 "listening $w && [ -e '$TV_MACHINE/mailslots/2/tvwarden2_vonel/000000002' ]" \
        "TvWarden2 did not listen and read its mailslot"
    rm -f "$TV_MACHINE/notice-times"
    tvm client unplug 2 424242
    spin_until 60 '[ -s "$TV_MACHINE/actions" ]' "no lock within 60 s of the notice"
    t1="$(now_us)"
    t0="$(tail -1 "$TV_MACHINE/notice-times")"
    tvm wait --timeout 60000 "$w" >/dev/null
    tvm wait --timeout 60000 "$s" >/dev/null
    echo "$((t1 - t0))"
}
times=""
for i in $(seq "$rounds"); do
    us="$(round)"
    times="$times $us"
    echo "round $i: $((us / 1000)).$((us % 1000 / 100)) ms"
done
median="$(echo "$times" | tr ' ' '\n' | grep . | sort -n | awk '{v[NR] = $1} END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f", m / 1000 }')"
echo "median of $rounds rounds: $median ms (target: at most 15 ms)"
