#!/bin/sh
# Time from a key removal to the recorded lock, TvWarden2 running on a simulated machine.
#   console: from `tvmachine key unplug` to the first lock line (the 500 ms pause included)
#   remote:  from the key event written to the session's mailslots to the first lock line
# The console time includes starting the tvmachine process that pulls the key.
# usage: bench/warden_removal_bench.sh [BUILD_DIR [SENDER_BUILD_DIR]] [ROUNDS]
# (defaults build/bench and build/linux: the key event sender is a test program)
set -eu
build="${1:-build/bench}"
senderBuild="${2:-build/linux}"
rounds="${3:-5}"
TVMACHINE="$build/tools/tvmachine/tvmachine"
warden="$build/warden/TvWarden2"
peer="$build/tools/clientpeer/clientpeer"
sender="$senderBuild/tests/warden/tv_test_key_event_sender"
# The remote poll is pushed far away so that only the key event can act.
export TV_WARDEN_TIMINGS="first=200,next=600000,probe=100"
data='Software\Microsoft\Windows\CurrentVersion\Authentication\LogonUI\SessionData'
. "$(dirname "$0")/../tests/support/kit.sh"
machine_new
alice_and_bob
for s in 1 2; do
    tvm reg set "$data\\$s" TvTokenId 424242
    tvm reg set "$data\\$s" TvTokenSlotNo 1
done
background /dev/null "$peer" --session 2
wait_until 60 "[ -e '$TV_MACHINE/clientpeer/2' ]" "the client-side peer did not start"

now_us() { echo $(($(date +%s%N) / 1000)); }
# Waits for the first lock line and prints the time since $1 in milliseconds.
lock_after() {
    spin_until 60 '[ -s "$TV_MACHINE/actions" ]' "no lock within 60 s of the removal"
    t1="$(now_us)"
    echo "$(((t1 - $1) / 1000)).$(((t1 - $1) % 1000 / 100))"
}
round() { # SESSION
    rm -f "$TV_MACHINE/actions"
    tvm session unlock "$1" >/dev/null
    pid="$(tvm run "$1" "$warden")"
    if [ "$1" = 1 ]; then
        wait_until 60 "[ -e '$TV_MACHINE/devices/1/$pid' ]" "TvWarden2 did not watch the devices"
        sleep 0.3
        t0="$(now_us)"
        tvm key unplug 424242
        lock_after "$t0"
    else
        wait_until 60 "[ -e '$TV_MACHINE/mailslots/2/tvwarden2_vonel/000000002' ]" \
            "TvWarden2 did not read its mailslot"
        sleep 0.5
        tvm client unplug 2 424242
        # The sender times from its write to the lock line itself.
        TV_SESSION=2 "$sender" disconnected --time-until "$TV_MACHINE/actions"
    fi
    tvm wait --timeout 60000 "$pid" >/dev/null 2>&1 || true
}
for i in $(seq "$rounds"); do
    tvm key plug 424242
    echo "console round $i: $(round 1) ms"
done
for i in $(seq "$rounds"); do
    tvm client plug 2 424242
    echo "remote round $i: $(round 2) ms"
done
