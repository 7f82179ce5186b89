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
tool="$build/tools/tvmachine/tvmachine"
warden="$build/warden/TvWarden2"
peer="$build/tools/clientpeer/clientpeer"
sender="$senderBuild/tests/warden/tv_test_key_event_sender"
# The remote poll is pushed far away so that only the key event can act.
export TV_WARDEN_TIMINGS="first=200,next=600000,probe=100"
data='Software\Microsoft\Windows\CurrentVersion\Authentication\LogonUI\SessionData'
. "$(dirname "$0")/bench_machine.sh"
"$tool" user add alice
"$tool" user add bob
"$tool" session add 1 --console --user alice
"$tool" session add 2 --rdp --user bob
for s in 1 2; do
    "$tool" reg set "$data\\$s" TvTokenId 424242
    "$tool" reg set "$data\\$s" TvTokenSlotNo 1
done
bench_background "$peer" --session 2
until [ -e "$TV_MACHINE/clientpeer/2" ]; do sleep 0.01; done

now_us() { echo $(($(date +%s%N) / 1000)); }
# Waits for the first lock line and prints the time since $1 in milliseconds.
lock_after() {
    until [ -s "$TV_MACHINE/actions" ]; do :; done
    t1="$(now_us)"
    echo "$(((t1 - $1) / 1000)).$(((t1 - $1) % 1000 / 100))"
}
round() { # SESSION
    rm -f "$TV_MACHINE/actions"
    "$tool" session unlock "$1" >/dev/null
    pid="$("$tool" run "$1" "$warden")"
    if [ "$1" = 1 ]; then
        until [ -e "$TV_MACHINE/devices/1/$pid" ]; do sleep 0.01; done
        sleep 0.3
        t0="$(now_us)"
        "$tool" key unplug 424242
        lock_after "$t0"
    else
        until [ -e "$TV_MACHINE/mailslots/2/tvwarden2_vonel/000000002" ]; do sleep 0.01; done
        sleep 0.5
        "$tool" client unplug 2 424242
        # The sender times from its write to the lock line itself.
        TV_SESSION=2 "$sender" disconnected --time-until "$TV_MACHINE/actions"
    fi
    "$tool" wait "$pid" >/dev/null 2>&1 || true
}
for i in $(seq "$rounds"); do
    "$tool" key plug 424242
    echo "console round $i: $(round 1) ms"
done
for i in $(seq "$rounds"); do
    "$tool" client plug 2 424242
    echo "remote round $i: $(round 2) ms"
done
