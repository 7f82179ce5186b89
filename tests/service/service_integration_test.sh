#!/bin/bash
# The logon service as a process on a simulated machine (run by service_machine.sh as
# LocalSystem): bindings of a console and a remote-desktop session, sessions that must not be
# bound, the administrator query, the echo, records it refuses, a taken port, and folder-watcher
# mode.
set -eu
. "$(dirname "$0")/../support/kit.sh"
on_fail() {
    echo "--- service log"
    cat "$TV_MACHINE/logs/${service:-}" 2>/dev/null || true
}
logonui='Software\Microsoft\Windows\CurrentVersion\Authentication\LogonUI'
class='{6D2A9E41-7C3B-4F05-A8D6-1E9B0C47F2A3}'
sid_of() { tvm user list | awk -F'\t' -v n="$1" '$1 == n { print $3 }'; }
alice="$(sid_of alice)"
bob="$(sid_of bob)"
carol="$(sid_of carol)"
value() { tvm reg get "$logonui\\SessionData\\$1" "$2" 2>/dev/null || true; }
# The machine's clock stands still: a stamp is as old as the test says at every pass of a job.
tvm clock hold
# LogonTime AGE seconds before the machine's time.
stamp() { tvm reg set "$logonui\\SessionData\\$1" LogonTime "$(($(tvm clock) - $2))" --qword; }
# The user of session N logs on again: the service's session-change handler stamps LogonTime.
logon() {
    tvm reg del "$logonui\\SessionData\\$1" LogonTime 2>/dev/null || true
    tvm session logon "$1" >/dev/null
    wait_until 60 "[ \"\$(value $1 LogonTime)\" = $(tvm clock) ]" \
        "the logon in session $1 did not stamp LogonTime"
}
clear_token() { tvm reg del "$logonui\\SessionData\\$1" TvTokenId 2>/dev/null || true; }
# The stub's answer; $1 "system" or the session to run it in as that session's user.
stub() {
    local as="$1"
    shift
    local out
    out="$(mktemp "$TV_MACHINE/stub.XXXX")"
    local pid
    if [ "$as" = system ]; then
        pid="$(tvm run --system --log "$out" 0 "$LOGONSTUB" "$@")"
    else
        pid="$(tvm run --log "$out" "$as" "$LOGONSTUB" "$@")"
    fi
    tvm wait --timeout 60000 "$pid" >/dev/null
    cat "$out"
}
expect_answer() {
    local want="$1"
    shift
    expect_output "$want" stub system "$@"
}
control() {
    local out pid
    out="$(mktemp "$TV_MACHINE/control.XXXX")"
    pid="$(tvm run --system --log "$out" 0 "$PRODUCT_FOLDER/tolvane2_service" "$@")"
    tvm wait --timeout 60000 "$pid" >/dev/null
    cat "$out"
}
service_pid() { tvm service status 'Tolvane2 Service' | head -1 | cut -f5; }
# Installs the service (first call) or starts it; waits until the UDP server answers unless
# given "no-udp".
start_service() {
    if tvm service status 'Tolvane2 Service' >/dev/null 2>&1; then
        [ "$(control -start)" = "Tolvane2 service is run" ] || fail "the service did not start"
    else
        [ "$(control -install)" = "Tolvane2 service is installed
Tolvane2 service is run" ] || fail "the service did not install"
    fi
    service="$(service_pid)"
    [ -n "${1:-}" ] && return 0
    wait_until 60 '[ "$(stub system raw 6869)" = "answer	2 bytes	6869" ]' \
        "the service did not answer the echo within 60 s"
}
log_lines() { [ "$(grep -c -- "$1" "$TV_MACHINE/logs/$service" 2>/dev/null || true)" -ge "$2" ]; }
# Waits up to 60 s until the service log has N lines matching the pattern.
wait_log() {
    within 60 log_lines "$1" "$2" || fail "no $2 lines '$1' in the service log"
}
program_in() { tvm ps | awk -F'\t' -v s="$2" -v i="$1" '$2 == s && $3 == i { print $1 }'; }
# The process of IMAGE in SESSION other than OLD, waited for up to 60 s; nothing when none came.
new_program_in() {
    if within 60 "new=\"\$(program_in $1 $2)\"; [ -n \"\$new\" ] && [ \"\$new\" != '$3' ]"; then
        echo "$new"
    fi
}

# A job's passes: for the bindings, 60 s of them, so a stamp made after the record reaches a
# pass however slowly the machine runs; where the test waits for jobs to run out of passes,
# the short ones of service_machine.sh.
short_passes="$TV_SERVICE_TIMINGS"
TV_SERVICE_TIMINGS="passes=240,passpause=250,signalpause=200,first=3600000" start_service

echo "== a console session is bound and its TvWarden2 restarted, not another session's"
# The image name is compared ignoring case.
mkdir "$TV_MACHINE/upper"
cp "$PRODUCT_FOLDER/TvWarden2" "$TV_MACHINE/upper/TVWARDEN2.EXE"
other_warden="$(tvm run 2 "$PRODUCT_FOLDER/TvWarden2")"
old_warden="$(tvm run 1 "$TV_MACHINE/upper/TVWARDEN2.EXE")"
tvm reg set "$logonui\\UserTile" "$alice" "$class"
logon 1
expect_answer "answer	pong" record 12345w 3 "$alice" VONEL
wait_log "session 1 bound" 1
[ "$(value 1 TvTokenId)" = 12345w ] || fail "TvTokenId of session 1: $(value 1 TvTokenId)"
[ "$(value 1 TvTokenSlotNo)" = 3 ] || fail "TvTokenSlotNo of session 1"
[ "$(value 1 LastLoggedOnProvider)" = "$class" ] || fail "LastLoggedOnProvider of session 1"
[ "$(exit_code "$old_warden")" = 0 ] || fail "the old TvWarden2 did not end with 0"
new_warden="$(new_program_in TvWarden2.exe 1 "$old_warden")"
[ -n "$new_warden" ] || fail "no new TvWarden2 in session 1"
[ "$(program_in TvWarden2.exe 2)" = "$other_warden" ] || fail "session 2's TvWarden2 was ended"
tvm kill "$other_warden" >/dev/null
exit_code "$other_warden" >/dev/null

echo "== a remote-desktop session gets TvSignal2 restarted and no TvWarden2"
old_signal="$(tvm run 2 "$PRODUCT_FOLDER/TvSignal2")"
tvm reg set "$logonui\\UserTileRemote" "$bob" "$class"
logon 2
expect_answer "answer	pong" record 777 -1 "$bob" VONEL
wait_log "session 2 bound" 1
[ "$(value 2 TvTokenSlotNo)" = -1 ] || fail "TvTokenSlotNo of session 2"
[ "$(exit_code "$old_signal")" = 0 ] || fail "the old TvSignal2 did not end with 0"
new_signal="$(new_program_in TvSignal2.exe 2 "$old_signal")"
[ -n "$new_signal" ] || fail "no new TvSignal2 in session 2"
[ -z "$(program_in TvWarden2.exe 2)" ] || fail "a TvWarden2 was started in session 2"

echo "== a record that comes before its session's LogonTime is bound on a later pass"
clear_token 1
stamp 1 40
expect_answer "answer	pong" record 4711 2 "$alice" VONEL
logon 1
wait_log "session 1 bound" 2
[ "$(value 1 TvTokenId)" = 4711 ] || fail "the later pass did not bind session 1"

echo "== a LogonTime 29 s old binds"
clear_token 1
stamp 1 29
expect_answer "answer	pong" record 4729 2 "$alice" VONEL
wait_log "session 1 bound" 3
[ "$(value 1 TvTokenId)" = 4729 ] || fail "a LogonTime 29 s old did not bind session 1"

echo "== from here jobs run out of their passes: the service starts again with short ones"
[ "$(control -stop)" = "Tolvane2 service is stopped" ] || fail "the service did not stop"
TV_SERVICE_TIMINGS="$short_passes" start_service

echo "== a record that no pass matches holds the next one back for all its passes"
clear_token 1
logon 1
expect_answer "answer	pong" record 1 1 "" VONEL
expect_answer "answer	pong" record 4712 2 "$alice" VONEL
wait_log "session 1 bound" 1
[ "$(value 1 TvTokenId)" = 4712 ] || fail "the second record did not bind session 1"
[ "$(grep -E "no session|session 1 bound" "$TV_MACHINE/logs/$service")" = "findusersession: no session
findusersession: session 1 bound" ] || fail "the first job did not end before the second bound"

echo "== a LogonTime 30 s old, another provider's tile, a disconnected session, an empty SID"
clear_token 1
stamp 1 30
expect_answer "answer	pong" record 1 1 "$alice" VONEL
tvm reg set "$logonui\\UserTile" "$bob" '{60B78E88-EAD8-445C-9CFD-0B87F74EA6CD}'
tvm reg del "$logonui\\UserTileRemote" "$bob"
clear_token 2
logon 2
expect_answer "answer	pong" record 2 2 "$bob" VONEL
tvm reg set "$logonui\\UserTile" "$carol" "$class"
stamp 3 0
expect_answer "answer	pong" record 3 3 "$carol" VONEL
expect_answer "answer	pong" record 4 4 "" VONEL
wait_log "no session" 5
for session in 1 2 3; do
    [ -z "$(value $session TvTokenId)" ] || fail "session $session was bound"
done

echo "== before Windows 8 a binding takes the user's tiles under UserTile7 and UserTileRemote7"
echo 6.1 >"$TV_MACHINE/machine/windows_version"
clear_token 1
tvm reg set "$logonui\\UserTile7" "$alice" "$class"
tvm reg set "$logonui\\UserTileRemote7" "$alice" "$class"
logon 1
expect_answer "answer	pong" record 61 6 "$alice" VONEL
wait_log "session 1 bound" 2
[ "$(value 1 TvTokenId)" = 61 ] || fail "session 1 was not bound on its UserTile7 value"
# The job removes the old tiles after it has started the programs.
tile_gone() { [ -z "$(tvm reg get "$logonui\\$1" "$alice" 2>/dev/null || true)" ]; }
for tiles in UserTile7 UserTileRemote7; do
    within 60 tile_gone "$tiles" || fail "alice's $tiles value was kept"
done
clear_token 1
logon 1
expect_answer "answer	pong" record 62 6 "$alice" VONEL
wait_log "no session" 6
[ -z "$(value 1 TvTokenId)" ] || fail "session 1 was bound again without new tile values"
rm "$TV_MACHINE/machine/windows_version"

echo "== req5"
expect_answer "answer	admn" req5 1
expect_answer "answer	user" req5 2
nobody="$(stub system req5 4)"
case "$nobody" in
"answer	1024 bytes	7265713504000000"*) ;;
*) fail "req5 for a session without a user: $nobody" ;;
esac

echo "== echo, empty, too long, bad lengths, a sender who is not LocalSystem"
expect_answer "answer	0 bytes	" raw
expect_answer "answer	6 bytes	70696e00ffff" raw 70696e00ffff
expect_answer "no answer" raw "$(printf '61%.0s' $(seq 1025))"
expect_answer "no answer" raw 50494e4710000000
expect_answer "no answer" raw 70696e67ffffffff
[ "$(stub 1 req5 1)" = "no answer" ] || fail "req5 answered a user's process"
tile_before="$(grep -c "bound" "$TV_MACHINE/logs/$service")"
clear_token 1
logon 1
tvm reg set "$logonui\\UserTile" "$alice" "$class"
[ "$(stub 1 record 9 9 "$alice" VONEL)" = "no answer" ] || fail "a record from a user was answered"
wait_log "sender is not LocalSystem" 2
[ -z "$(value 1 TvTokenId)" ] || fail "a record from a user bound session 1"
[ "$(grep -c "bound" "$TV_MACHINE/logs/$service")" = "$tile_before" ] || fail "a job ran"



echo "== the stop ends the service while a job waits, and ends it cleanly"
expect_answer "answer	pong" record 5 5 "" VONEL
[ "$(control -stop)" = "Tolvane2 service is stopped" ] || fail "the service did not stop"
[ "$(exit_code "$service")" = 0 ] || fail "the service did not end cleanly"

echo "== a taken intake port: the service runs on, and the event log says why"
holder="$(tvm run --system --log "$TV_MACHINE/holder.log" 0 /usr/bin/python3 -c "
import socket, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(('$TV_LOOPBACK', 57987))
print('bound', flush=True)
time.sleep(120)")"
wait_until 60 "grep -q bound '$TV_MACHINE/holder.log' 2>/dev/null" "the port's holder did not bind it"
start_service no-udp
wait_until 60 'tvm eventlog | grep -q "TvWarden	error	0	TvWarden | bind failed : 62"' "no event of the taken port"
[ "$(tvm service status 'Tolvane2 Service' | head -1 | cut -f2)" = RUNNING ] || fail "not running"
[ -z "$(grep -v '^svc$' "$TV_MACHINE/logs/$service")" ] || fail "the console was not silent"
[ "$(control -stop)" = "Tolvane2 service is stopped" ] || fail "the service did not stop"
tvm kill "$holder" >/dev/null

echo "== safe mode with networking runs the UDP server"
tvm cleanboot 2
start_service
[ "$(control -stop)" = "Tolvane2 service is stopped" ] || fail "the service did not stop"

echo "== folder-watcher mode (safe mode)"
tvm cleanboot 1
printf 'hello' >"$PRODUCT_FOLDER/notification.txt"
start_service no-udp
wait_log "^hello$" 1
[ ! -e "$PRODUCT_FOLDER/notification.txt" ] || fail "notification.txt was not deleted"
clear_token 1
logon 1
stub system notify 4242 6 "$alice" VONEL "$PRODUCT_FOLDER" >/dev/null
wait_log "session 1 bound" 1
[ "$(value 1 TvTokenId)" = 4242 ] || fail "the notification did not bind session 1"
[ "$(stub system raw 6869)" = "no answer" ] || fail "the UDP server runs in safe mode"
# A writer that needs 300 ms for its two pieces: the watcher reads after the notice's pause.
clear_token 1
logon 1
stub system notify-pieces 123456789012345 7 "$alice" VONEL "$PRODUCT_FOLDER" 300 >/dev/null
wait_log "session 1 bound" 2
[ "$(value 1 TvTokenId)" = 123456789012345 ] || fail "a file in pieces bound: $(value 1 TvTokenId)"
[ "$(value 1 TvTokenSlotNo)" = 7 ] || fail "the slot of a file in pieces: $(value 1 TvTokenSlotNo)"
[ "$(control -stop)" = "Tolvane2 service is stopped" ] || fail "the folder watcher did not stop"
[ "$(exit_code "$service")" = 0 ] || fail "the folder watcher did not end cleanly"
echo "PASS"
