#!/bin/sh
# The installed service keeps the real TvWarden2 and TvSignal2 alive: the watchdog starts them
# in a bound console and a bound remote-desktop session, each is then killed outright (no
# clean-up: its instance mutex, mailslot, ports and channel are left as a crash leaves them),
# the watchdog starts it again, and the new instance does its work: a key pulled at the console
# and one pulled at the client both lock.
# usage: watchdog_restart_test.sh TVMACHINE SERVICE WARDEN SIGNAL CLIENTPEER
TVMACHINE="$1" SERVICE="$2" WARDEN="$3" SIGNAL="$4" CLIENTPEER="$5"
SENDER="" READER=""
. "$(dirname "$0")/../signal/signal_test_lib.sh"
# A watchdog that ticks every second with short probes; the programs it starts have the
# product's own waits. A probe of a program still starting on a loaded machine must not take it
# for dead, so the probe's wait is not too short.
export TV_SERVICE_TIMINGS="first=1000,period=1000,probe=3000"
unset TV_WARDEN_TIMINGS TV_SIGNAL_TIMINGS

product_copy "$SERVICE" tolvane2_service
product_copy "$WARDEN" TvWarden2
product_copy "$SIGNAL" TvSignal2
control() {
    out="$(mktemp "$TV_MACHINE/control.XXXX")"
    tvm wait --timeout 60000 "$(tvm run --system --log "$out" 0 "$product/tolvane2_service" "$@")" >/dev/null
    cat "$out"
}
# Waits up to 120 s (the watchdog's restarts include probes that must first time out).
wait_long() { wait_until 120 "$1"; }
# The process id of IMAGE in SESSION that listens for session notices (a duplicate instance
# that is about to end does not), empty when none does.
listening_pid() {
    for pid in $(tvm ps | awk -F'\t' -v s="$1" -v i="$2" '$2 == s && $3 == i { print $1 }'); do
        if ls "$TV_MACHINE/notices/$1" 2>/dev/null | grep -q "^$pid-"; then
            echo "$pid"
            return
        fi
    done
}
# The listening instance of IMAGE in SESSION once there is one: the watchdog may be between
# ending one and starting the next.
listener() { # SESSION IMAGE
    wait_long "[ -n \"\$(listening_pid $1 $2)\" ]"
    listening_pid "$1" "$2"
}
# The session's first lock call is recorded. (The service ends TvWarden2 on the lock notice, which
# may come before all five of its lock calls are made.)
locked() { tvm actions | cut -f2,3 | grep -q "^$1${tab}lock$"; }
started_anew() { # SESSION IMAGE OLD_PID
    now="$(listening_pid "$1" "$2")"
    [ -n "$now" ] && [ "$now" != "${3:?}" ]
}

tvm key plug 1001
start_peer 2
tvm client plug 2 2002
bind_session 1 1001 1
bind_session 2 2002 1
for s in 1 2; do
    # Stamped long ago: the watchdog looks after these sessions from its first tick.
    tvm reg set "$data\\$s" LogonTime "$(($(date +%s) - 60))" --qword
done
[ "$(control -install)" = "Tolvane2 service is installed
Tolvane2 service is run" ] || fail "the service did not install"

echo "== the watchdog starts the programs of both bound sessions"
console_warden="$(listener 1 TvWarden2.exe)"
remote_signal="$(listener 2 TvSignal2.exe)"
remote_warden="$(listener 2 TvWarden2.exe)"

echo "== killed programs are started again"
for pid in "$console_warden" "$remote_signal" "$remote_warden"; do
    # One that has just ended by itself needs no kill; the check after the restarts says why.
    tvm kill "$pid" >/dev/null 2>&1 || true
done
wait_long "started_anew 1 TvWarden2.exe $console_warden"
wait_long "started_anew 2 TvSignal2.exe $remote_signal"
wait_long "started_anew 2 TvWarden2.exe $remote_warden"
[ "$(actions)" = "" ] || fail "a session locked with its key plugged: $(tvm actions)"

echo "== the new console TvWarden2 locks when the key is pulled"
console_warden="$(listener 1 TvWarden2.exe)"
wait_watching "$console_warden" 1
tvm key unplug 1001
wait_long "locked 1"
[ "$(tvm eventlog | grep -c "${tab}Logprov${tab}information${tab}3${tab}1001 | 1$")" = 1 ] ||
    fail "no lock record of key 1001: $(tvm eventlog)"

echo "== the new TvSignal2 relays the client's notice and the new TvWarden2 locks"
remote_signal="$(listener 2 TvSignal2.exe)"
tvm client unplug 2 2002
wait_long "grep -qx 'detectToken fSucc TRUE' '$TV_MACHINE/logs/$remote_signal'"
wait_long "locked 2"
# A poll between the key event's lock and TvWarden2's end by the lock notice may decide once
# more, as two deciders may: at least one record.
tvm eventlog | grep -q "${tab}Logprov${tab}information${tab}3${tab}2002 | 1$" ||
    fail "no lock record of key 2002: $(tvm eventlog)"

[ "$(control -stop)" = "Tolvane2 service is stopped" ] || fail "the service did not stop"
control -remove >/dev/null
echo "PASS"
