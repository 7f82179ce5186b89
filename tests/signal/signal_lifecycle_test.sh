#!/bin/sh
# TvSignal2's start and end: only in remote-desktop sessions, once per session; without the
# client's channel it keeps answering probes; lock, disconnect and log-off end it, other
# session changes do not; the peer's end stops only the reader.
# usage: signal_lifecycle_test.sh TVMACHINE SIGNAL CLIENTPEER READER WARDEN
TVMACHINE="$1"
SIGNAL="$2"
CLIENTPEER="$3"
READER="$4"
WARDEN="$5"
. "$(dirname "$0")/signal_test_lib.sh"
tvm user add carol --domain VONEL
tvm session add 3 --rdp --user carol

# A console session: ends at once with 0 and leaves no mutex.
pid="$(tvm run 1 "$SIGNAL")"
[ "$(exit_code "$pid")" = 0 ] || fail "console: exit code"
[ ! -e "$TV_MACHINE/mutexes/1/tvsignal2" ] || fail "console: a mutex was made"

# Without a client channel (no peer for session 3): four open attempts, the traces, and the
# probe is answered on 53777 + 3.
export TV_SIGNAL_TIMINGS="cycle=200,responder=100,openpause=50"
lonely="$(start_signal 3)"
log="$TV_MACHINE/logs/$lonely"
[ "$(grep -c '^OpenDynamicChannel Channel Open Error$' "$log")" = 4 ] || fail "no channel: attempts"
[ "$(sed -n '5,6p' "$log" | tr '\n' '|')" = \
    "RDTChannel::open OpenDynamicChannel error|openchannelEvent error|" ] ||
    fail "no channel: traces"
probe() { # PORT DATA: the answer, or "none"; the responder may still be binding, so it asks
    # again for up to 10 s.
    python3 - "127.77.$octet.1" "$1" "$2" <<'PY'
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.settimeout(0.25)
for _ in range(40):
    s.sendto(sys.argv[3].encode(), (sys.argv[1], int(sys.argv[2])))
    try:
        print(s.recv(512).decode())
        break
    except socket.timeout:
        pass
else:
    print("none")
PY
}
[ "$(probe 53780 PiNg)" = pong ] || fail "no channel: probe not answered"
[ "$(probe 53780 pin)" = pin ] || fail "no channel: echo"

# One instance per session: a second one in session 3 ends at once; session 2 runs its own.
start_peer 2
pid="$(tvm run 3 "$SIGNAL")"
[ "$(exit_code "$pid")" = 0 ] || fail "second instance: exit code"
running "$lonely" || fail "second instance ended the first"
pid="$(start_signal 2)"
running "$pid" || fail "an instance in another session did not run"
[ "$(probe 53779 ping)" = pong ] || fail "session 2: probe not answered"

# Lock, disconnect and log-off each end it with 0 and free the instance mutex for the next.
tvm session lock 2 >/dev/null
[ "$(exit_code "$pid")" = 0 ] || fail "lock: exit code"
grep -qx 'detectToken loop getHandle() is null' "$TV_MACHINE/logs/$pid" ||
    fail "lock: the reader did not see the channel go"
tvm session unlock 2 >/dev/null
pid="$(start_signal 2)"
tvm session remote-disconnect 2 >/dev/null
[ "$(exit_code "$pid")" = 0 ] || fail "disconnect: exit code"
tvm session remote-connect 2 >/dev/null
pid="$(start_signal 2)"
tvm session logoff 2 >/dev/null
[ "$(exit_code "$pid")" = 0 ] || fail "log-off: exit code"
tvm session logon 2 bob >/dev/null

# Other session changes, and those of another session, leave it running.
pid="$(start_signal 2)"
tvm session unlock 2 >/dev/null
tvm session remote-connect 2 >/dev/null
running "$pid" || fail "unlock or connect ended it"
tvm session lock 3 >/dev/null
[ "$(exit_code "$lonely")" = 0 ] || fail "lock of session 3: exit code"
running "$pid" || fail "another session's lock ended it"

# The peer goes away: the reader ends with "readfile error", the program runs on and answers.
kill "$peer_pid"
wait_until 60 "grep -qx 'readfile error' '$TV_MACHINE/logs/$pid'"
running "$pid" || fail "the peer's end ended the program"
[ "$(probe 53779 ping)" = pong ] || fail "peer gone: probe not answered"
tvm session lock 2 >/dev/null
[ "$(exit_code "$pid")" = 0 ] || fail "peer gone, then lock: exit code"
echo "PASS"
