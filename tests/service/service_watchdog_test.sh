#!/bin/bash
# The installed service keeps the per-session programs in step with the sessions (run by
# service_machine.sh, with the real TvSignal2, a responder standing in for TvWarden2 and a
# watchdog that ticks every second): which sessions the watchdog probes, restarts of silent programs, what
# each session-change notice does, the stop, and safe mode.
set -eu
. "$(dirname "$0")/../support/kit.sh"
on_fail() {
    tvm ps
    tvm service reports 'Tolvane2 Service' || true
    echo "--- service log"
    cat "$TV_MACHINE/logs/$(service_pid)" 2>/dev/null || true
}
logonui='Software\Microsoft\Windows\CurrentVersion\Authentication\LogonUI'
key() { echo "$logonui\\SessionData\\$1"; }
value() { tvm reg get "$(key "$1")" "$2" 2>/dev/null || true; }
# Token values and a LogonTime OFFSET seconds from the machine's time (negative: in the past).
bind() {
    tvm reg set "$(key "$1")" TvTokenId "10$1"
    tvm reg set "$(key "$1")" TvTokenSlotNo 1
    tvm reg set "$(key "$1")" LogonTime "$(($(tvm clock) + $2))" --qword
}
control() {
    local out pid
    out="$(mktemp "$TV_MACHINE/control.XXXX")"
    pid="$(tvm run --system --log "$out" 0 "$PRODUCT_FOLDER/tolvane2_service" "$@")"
    tvm wait --timeout 60000 "$pid" >/dev/null
    cat "$out"
}
service_pid() { tvm service status 'Tolvane2 Service' 2>/dev/null | head -1 | cut -f5; }
programs_in() { tvm ps | awk -F'\t' -v s="$2" -v i="$1" '$2 == s && $3 == i { print $1 }'; }
# Waits up to 60 s for a program of IMAGE in SESSION other than OLD; prints its pid.
wait_program() {
    wait_until 60 "new=\"\$(programs_in $1 $2 | head -1)\"; [ -n \"\$new\" ] && [ \"\$new\" != '${3:-}' ]" \
        "no $1 in session $2"
    echo "$new"
}
# Waits up to 60 s until the value is gone.
wait_gone() {
    wait_until 60 "[ -z \"\$(value $1 $2)\" ]" "$2 of session $1 is still there"
}
probes() { grep -c '^answered$' "$TV_MACHINE/logs/$1" 2>/dev/null || true; }
# Waits until N whole ticks have probed after this call. Every tick probes session 1's TvWarden2
# first (the first session it visits) and holds the watchdog mutex to its end, so the tick of
# the next probe answered probes everything after the call, and the (N+1)th shows N such ticks
# ended.
ticks() {
    local warden start
    warden="$(programs_in TvWarden2.exe 1)"
    start="$(probes "$warden")"
    wait_until 60 "[ \"\$(probes $warden)\" -ge $((start + $1 + 1)) ]" \
        "the watchdog did not tick $1 more times (session 1's TvWarden2 $warden answered $start)"
}
# Waits up to 30 s until the responder on PORT answers the liveness probe.
wait_answer() {
    python3 - "$TV_LOOPBACK" "$1" <<'PY' || fail "nothing answers on port $1"
import socket, sys, time
deadline = time.time() + 30
while time.time() < deadline:
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.settimeout(0.5)
        s.sendto(b"ping", (sys.argv[1], int(sys.argv[2])))
        try:
            if s.recvfrom(16)[0] == b"pong":
                sys.exit(0)
        except OSError:
            pass
sys.exit(1)
PY
}

cp "$RESPONDER" "$PRODUCT_FOLDER/TvWarden2"
cp "$SIGNAL" "$PRODUCT_FOLDER/TvSignal2"
tvm user add dave --domain VONEL
tvm user add erin --domain VONEL
tvm user add frank --domain VONEL
tvm user add grace --domain VONEL
tvm user add heidi --domain VONEL
tvm session add 5 --console --user dave
tvm session add 6 --console --user erin
tvm session add 7 --console --user frank
tvm session add 8 --console --user grace
tvm session add 9 --console --user heidi
# The machine's clock stands still unless the test moves it, so a stamp is exactly as old as the
# test says whenever a tick compares it, however slowly the machine runs.
tvm clock hold

echo "== the command line before the service is installed"
usage="Command Line Parameters
 -install  to install Tolvane2 service.
 -remove   to remove Tolvane2 service."
[ "$(control)" = "$usage" ] || fail "no switch: $(control)"
[ "$(control install)" = "$usage" ] || fail "a word without prefix: $(control install)"
for word in -installx - /svcx -stopp; do
    [ -z "$(control "$word")" ] || fail "$word printed something"
done
[ "$(control -start)" = "Tolvane2 service is not installed" ] || fail "start before install"
[ "$(control /Stop)" = "Tolvane2 service is not installed" ] || fail "stop before install"
[ "$(control -remove)" = "Tolvane2 service was not removed" ] || fail "remove before install"
# A user who is no administrator may not install.
user_log="$TV_MACHINE/user.log"
installer="$(tvm run --log "$user_log" 5 "$PRODUCT_FOLDER/tolvane2_service" -install)"
tvm wait --timeout 60000 "$installer" >/dev/null
[ "$(cat "$user_log")" = "Tolvane2 service failed to install " ] || fail "dave installed"
[ -z "$(tvm service list)" ] || fail "a service was registered for dave"
# From a console the dispatcher cannot connect: the line, and the program ends with 0.
svc_log="$TV_MACHINE/svc.log"
svc="$(tvm run --system --log "$svc_log" 0 "$PRODUCT_FOLDER/tolvane2_service" /SVC)"
[ "$(tvm wait --timeout 60000 "$svc" | cut -f2)" = 0 ] || fail "-svc from a console did not end with 0"
[ "$(cat "$svc_log")" = svc ] || fail "-svc from a console printed: $(cat "$svc_log")"

echo "== install: the service runs and the watchdog finds the silent sessions"
bind 1 -11   # stamped 11 s ago: probed
bind 2 -60   # remote desktop: TvSignal2 first, then TvWarden2
bind 3 -60   # disconnected: passed over
bind 5 -60
tvm reg del "$(key 5)" TvTokenSlotNo  # no TvTokenSlotNo: passed over
bind 6 10    # stamped 10 s ahead: left alone
bind 8 -10   # stamped exactly 10 s ago: left alone
bind 9 11    # stamped 11 s ahead: probed like one 11 s ago
lines="$(control -install)"
[ "$lines" = "Tolvane2 service is installed
Tolvane2 service is run" ] || fail "install printed: $lines"
[ "$(control /INSTALL)" = "Tolvane2 service failed to install " ] || fail "a second install"
[ "$(control -sTaRt)" = "Tolvane2 service is already running" ] || fail "start while running"
wait_program TvWarden2.exe 1 >/dev/null
wait_program TvSignal2.exe 2 >/dev/null
wait_program TvWarden2.exe 2 >/dev/null
wait_program TvWarden2.exe 9 >/dev/null
# Once they answer, the watchdog leaves them alone.
wait_answer 47591
wait_answer 53779
wait_answer 47592
# A restart decided by a tick that probed before the programs answered ends with that tick.
ticks 1
warden1="$(programs_in TvWarden2.exe 1)"
signal2="$(programs_in TvSignal2.exe 2)"
warden2="$(programs_in TvWarden2.exe 2)"
ticks 2
for session in 3 5 6 8; do
    [ -z "$(tvm ps | awk -F'\t' -v s=$session '$2 == s')" ] || fail "session $session was probed"
done
[ "$(programs_in TvWarden2.exe 1)" = "$warden1" ] || fail "an answering TvWarden2 was restarted"
[ "$(programs_in TvSignal2.exe 2)" = "$signal2" ] || fail "an answering TvSignal2 was restarted"
[ "$(programs_in TvWarden2.exe 2)" = "$warden2" ] || fail "session 2's TvWarden2 was restarted"
[ -z "$(programs_in TvSignal2.exe 1)" ] || fail "a TvSignal2 was started in console session 1"

echo "== a killed TvWarden2 and a killed TvSignal2 are restarted"
tvm kill "$warden1" >/dev/null
warden1="$(wait_program TvWarden2.exe 1 "$warden1")"
tvm kill "$signal2" >/dev/null
signal2="$(wait_program TvSignal2.exe 2 "$signal2")"

echo "== a lock ends TvWarden2 and clears the values; an unlock stamps"
# The sessions of the age limits have served; the clock moves on from here.
for session in 6 8 9; do
    tvm reg del "$(key $session)" TvTokenId
done
tvm session lock 1 >/dev/null
wait_gone 1 LogonTime
[ -z "$(value 1 TvTokenId)$(value 1 TvTokenSlotNo)" ] || fail "the lock left token values"
within 60 '[ -z "$(programs_in TvWarden2.exe 1)" ]' || fail "the lock left TvWarden2 running"
tvm clock advance 100
tvm session unlock 1 >/dev/null
within 60 '[ "$(value 1 LogonTime)" = "$(tvm clock)" ]' ||
    fail "the unlock stamped $(value 1 LogonTime), not the machine's time $(tvm clock)"
[ -z "$(value 1 TvTokenId)" ] || fail "the unlock wrote token values"
# The values go in order and stop at the first that is missing.
tvm reg set "$(key 6)" TvTokenId 106
tvm reg del "$(key 6)" TvTokenId
tvm session lock 6 >/dev/null
tvm session lock 5 >/dev/null
wait_gone 5 TvTokenId
# The service takes notices one at a time: once a later lock has cleared session 4, the locks
# of sessions 5 and 6 are done.
tvm reg set "$(key 4)" TvTokenId 104
tvm session lock 4 >/dev/null
wait_gone 4 TvTokenId
[ -n "$(value 5 LogonTime)" ] || fail "session 5 lost LogonTime without TvTokenSlotNo"
[ -n "$(value 6 TvTokenSlotNo)" ] || fail "session 6 lost TvTokenSlotNo without TvTokenId"
[ -n "$(value 6 LogonTime)" ] || fail "session 6 lost LogonTime without TvTokenId"

echo "== every notice through the service: connect, logon and unlock stamp; the others clear"
# Session 7 has no TvTokenSlotNo, so the watchdog passes it over and a clear stops after
# TvTokenId. Its TvSignal2 stands in for one left in a console session.
mkdir "$TV_MACHINE/console"
cp "$RESPONDER" "$TV_MACHINE/console/TvSignal2"
console_signal="$(tvm run 7 "$TV_MACHINE/console/TvSignal2")"
warden7=""
for notice in connect:stamp disconnect:clear remote-connect:stamp remote-disconnect:clear \
    logon:stamp lock:clear unlock:stamp logoff:clear; do
    event="${notice%:*}"
    [ -n "$warden7" ] || warden7="$(tvm run 7 "$PRODUCT_FOLDER/TvWarden2")"
    tvm reg set "$(key 7)" TvTokenId 107
    tvm reg set "$(key 7)" LogonTime 1000 --qword
    tvm clock advance 1
    now="$(tvm clock)"
    tvm session "$event" 7 >/dev/null
    if [ "${notice#*:}" = stamp ]; then
        within 60 "[ \"\$(value 7 LogonTime)\" = $now ]" || fail "$event did not stamp LogonTime $now"
        [ "$(value 7 TvTokenId)" = 107 ] || fail "$event removed TvTokenId"
        [ "$(programs_in TvWarden2.exe 7)" = "$warden7" ] || fail "$event ended TvWarden2"
    else
        wait_gone 7 TvTokenId
        [ "$(value 7 LogonTime)" = 1000 ] || fail "$event changed LogonTime"
        [ -z "$(programs_in TvWarden2.exe 7)" ] || fail "$event left TvWarden2 running"
        warden7=""
    fi
done
[ "$(programs_in TvSignal2.exe 7)" = "$console_signal" ] ||
    fail "a notice ended TvSignal2 in a console session"

echo "== a disconnect of the remote-desktop session ends TvSignal2 too"
tvm session remote-disconnect 2 >/dev/null
wait_gone 2 TvTokenId
within 60 '[ -z "$(programs_in TvSignal2.exe 2)$(programs_in TvWarden2.exe 2)" ]' ||
    fail "the disconnect left programs in session 2"

echo "== the stop ends the machine's first TvWarden2 and TvSignal2, then the service is removed"
bind 1 -60
wait_program TvWarden2.exe 1 >/dev/null
tvm run 6 "$PRODUCT_FOLDER/TvWarden2" >/dev/null
tvm run 6 "$TV_MACHINE/console/TvSignal2" >/dev/null
wait_program TvWarden2.exe 6 >/dev/null
wait_program TvSignal2.exe 6 >/dev/null
listed() { tvm ps | awk -F'\t' -v i="$1" '$3 == i { print $1 }'; }
wardens="$(listed TvWarden2.exe)"
signals="$(listed TvSignal2.exe)"
service="$(service_pid)"
[ "$(control -stop)" = "Tolvane2 service is stopped" ] || fail "the service did not stop"
[ "$(listed TvWarden2.exe)" = "$(echo "$wardens" | tail -n +2)" ] ||
    fail "the stop did not end only the first of the TvWarden2 $wardens"
[ "$(listed TvSignal2.exe)" = "$(echo "$signals" | tail -n +2)" ] ||
    fail "the stop did not end only the first of the TvSignal2 $signals"
[ "$(tvm wait --timeout 60000 "$service" | cut -f2)" = 0 ] || fail "the service did not end with 0"
[ "$(control -stop)" = "Tolvane2 service is not running" ] || fail "stop while stopped"
# One process's pending reports carry rising checkpoints across start and stop.
tvm service reports 'Tolvane2 Service' | awk -F'\t' '
    $1 ~ /PENDING/ && $2 > 0 { if ($2 <= last) bad = 1; last = $2; n++ }
    END { exit bad || n < 2 }' || fail "checkpoints: $(tvm service reports 'Tolvane2 Service')"
[ "$(tvm service status 'Tolvane2 Service' | head -1 | cut -f2-4)" = "STOPPED	0	0" ] ||
    fail "status after the stop: $(tvm service status 'Tolvane2 Service')"
[ "$(control -remove)" = "Tolvane2 service is removed" ] || fail "the service was not removed"
[ -z "$(tvm service list)" ] || fail "the removed service is still listed"

echo "== safe mode: the folder watcher runs and the watchdog restarts nothing"
tvm cleanboot 1
bind 1 -60
lines="$(control -install)"
[ "$lines" = "Tolvane2 service is installed
Tolvane2 service is run" ] || fail "install in safe mode printed: $lines"
# Nothing answers or is probed in safe mode, so no tick can be counted: three periods of the
# watchdog give it the time to show a restart on a quiet machine.
sleep 3
[ -z "$(programs_in TvWarden2.exe 1)" ] || fail "the watchdog restarted TvWarden2 in safe mode"
# tvmachine drives the service through the same manager.
tvm service stop 'Tolvane2 Service'
[ "$(tvm service status 'Tolvane2 Service' | head -1 | cut -f2)" = STOPPED ] || fail "tvmachine stop"
[ "$(tvm service stop 'Tolvane2 Service' 2>&1)" = "tvmachine: stop failed: error 1062" ] ||
    fail "a stopped service took the stop control"
tvm service start 'Tolvane2 Service'
within 60 '[ "$(tvm service status "Tolvane2 Service" | head -1 | cut -f2)" = RUNNING ]' ||
    fail "tvmachine start"
[ "$(tvm service start 'Tolvane2 Service' 2>&1)" = "tvmachine: start failed: error 1056" ] ||
    fail "a running service was started again"
# Removing a running service stops it first.
service="$(service_pid)"
[ "$(control -remove)" = "Tolvane2 service is removed" ] || fail "the service was not removed"
[ "$(tvm wait --timeout 60000 "$service" | cut -f2)" = 0 ] || fail "the removed service did not end with 0"
echo "PASS"
