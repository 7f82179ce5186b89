#!/bin/sh
# TvWarden2 in a remote-desktop session with the client-side peer: TvSignal2 started when it
# does not answer, the first check after the first poll, a key event from the mailslot acting
# at once, a key event during the first login waiting for the exchange mutex, a silent peer
# making the first poll act.
# usage: warden_remote_test.sh TVMACHINE WARDEN CLIENTPEER SENDER MUTEX_HOLDER
TVMACHINE="$1"
WARDEN="$2"
CLIENTPEER="$3"
SENDER="$4"
MUTEX_HOLDER="$5"
. "$(dirname "$0")/warden_test_lib.sh"
mailslot="$TV_MACHINE/mailslots/2/tvwarden2_vonel/000000002"
send_event() { TV_SESSION=2 "$SENDER" "$@"; }

# TvSignal2 silent: started beside the program, also when the SessionData values are missing
# (the program then ends with 0).
mkdir "$TV_MACHINE/bin"
cp "$WARDEN" "$TV_MACHINE/bin/TvWarden2"
printf '#!/bin/sh\nexec sleep 30\n' >"$TV_MACHINE/bin/TvSignal2.exe"
chmod +x "$TV_MACHINE/bin/TvSignal2.exe"
pid="$(tvm run 2 "$TV_MACHINE/bin/TvWarden2")"
[ "$(exit_code "$pid")" = 0 ] || fail "no values: exit code"
wait_until 60 "tvm ps | grep -q '${tab}2${tab}TvSignal2.exe${tab}bob\$'"

background /dev/null "$CLIENTPEER" --session 2
peer=$background_pid
wait_until 60 "[ -e '$TV_MACHINE/clientpeer/2' ]"
bind_session 2 2147483647 2
tvm client plug 2 777
tvm client plug 2 2147483647

# The logon key among two: the first check finds it; a "connected" key event refreshes and
# decides at once, and the reader ends after it; a stale event is dropped.
pid="$(start_warden 2)"
wait_until 60 "[ -e '$mailslot' ]"
sleep 0.6
running "$pid" || fail "the first check ended the watcher"
send_event disconnected 6000
send_event connected
wait_until 60 "grep -qx 'thread exiting..' '$TV_MACHINE/logs/$pid'"
running "$pid" || fail "a key event with the key present ended the watcher"
[ -z "$(actions)" ] || fail "a check with the key present acted"
tvm session lock 2 >/dev/null
[ "$(exit_code "$pid")" = 0 ] || fail "lock: exit code"
tvm session unlock 2 >/dev/null

# The key pulled at the client: the key event acts at once (no poll comes for a minute).
pid="$(TV_WARDEN_TIMINGS="first=60000,next=60000,probe=100,attempts=1,openpause=10,exchange=500" \
    start_warden 2)"
wait_until 60 "[ -e '$mailslot' ]"
tvm client unplug 2 2147483647
send_event disconnected
[ "$(exit_code "$pid")" = 0 ] || fail "key event: exit code"
tvm eventlog | grep -q "${tab}Logprov${tab}information${tab}3${tab}2147483647 | 2\$" ||
    fail "key event: record $(tvm eventlog)"
[ "$(actions)" = "lock lock lock lock lock " ] || fail "key event: actions $(actions)"
reset_machine_logs
tvm session unlock 2 >/dev/null

# The key pulled with no key event: the next poll finds it.
tvm client plug 2 2147483647
pid="$(start_warden 2)"
wait_until 60 "[ -e '$mailslot' ]"
sleep 0.6
tvm client unplug 2 2147483647
[ "$(exit_code "$pid")" = 0 ] || fail "poll: exit code"
[ "$(records)" = 1 ] || fail "poll: one record expected"
reset_machine_logs
tvm session unlock 2 >/dev/null

# Another program of the session holds TvRemoteConnection while TvWarden2's first login waits
# for it, and a key event comes meanwhile: the reader's refresh waits for the finished login
# and finds the key plugged (no lock, no record).
bind_session 2 777 1
held="$TV_MACHINE/held"
background /dev/null env TV_SESSION=2 "$MUTEX_HOLDER" TvRemoteConnection 2500 "$held"
holder=$background_pid
wait_until 60 "[ -e '$held' ]"
pid="$(TV_WARDEN_TIMINGS="first=60000,next=60000,probe=100,attempts=1,openpause=10,exchange=2000" \
    start_warden 2)"
wait_until 60 "[ -e '$mailslot' ]"
send_event connected
wait_ended "$holder" "the holder of TvRemoteConnection"
wait_until 60 "grep -qx 'thread exiting..' '$TV_MACHINE/logs/$pid'"
[ -z "$(actions)" ] || fail "a key event during the first login acted: $(actions)"
[ "$(records)" = 0 ] || fail "a key event during the first login wrote a record: $(tvm eventlog)"
running "$pid" || fail "a key event during the first login ended the watcher"
tvm kill "$pid" >/dev/null
tvm client end 2 || true
wait_ended "$peer" "the client-side peer (after \"end\")"

# A silent peer: appLogin fails, no key is listed, and the first poll acts.
background /dev/null "$CLIENTPEER" --session 2 --fault silent
wait_until 60 "[ -e '$TV_MACHINE/clientpeer/2' ]"
tvm client plug 2 2147483647
pid="$(start_warden 2)"
[ "$(exit_code "$pid")" = 0 ] || fail "silent peer: exit code"
grep -q "appLogin error$" "$TV_MACHINE/logs/$pid" || fail "silent peer: no appLogin error"
[ "$(records)" = 1 ] && [ "$(actions)" = "lock lock lock lock lock " ] ||
    fail "silent peer: the first poll did not act"
echo "PASS"
