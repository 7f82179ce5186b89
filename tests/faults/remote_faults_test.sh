#!/bin/sh
# TvWarden2 in a remote-desktop session when the client side fails it: client-side peers that
# lie in their answers (the key cannot be seen, so the session locks once and nothing crashes),
# the logon key pulled while appLogin waits for the exchange mutex, and a program killed while
# it holds that mutex (the abandoned mutex is taken over and the watch goes on).
# usage: remote_faults_test.sh TVMACHINE WARDEN CLIENTPEER SENDER MUTEX_HOLDER
TVMACHINE="$1" WARDEN="$2" CLIENTPEER="$3" SENDER="$4" MUTEX_HOLDER="$5"
. "$(dirname "$0")/../warden/warden_test_lib.sh"
mailslot="$TV_MACHINE/mailslots/2/tvwarden2_vonel/000000002"
key=2147483647
start_peer() { # [FAULT]
    background /dev/null "$CLIENTPEER" --session 2 ${1:+--fault "$1"}
    peer=$background_pid
    wait_until 60 "[ -e '$TV_MACHINE/clientpeer/2' ]"
    tvm client plug 2 "$key"
}
end_peer() {
    tvm client end 2 >/dev/null 2>&1 || true
    wait_ended "$peer" "the client-side peer (after \"end\")" || true
    rm -f "$TV_MACHINE/clientpeer/2"
}
# One lock of session 2: one record and the five lock calls, then TvWarden2 ended with 0.
expect_one_lock() { # PID WHAT
    [ "$(exit_code "$1")" = 0 ] || fail "$2: TvWarden2's exit code (a crash?)"
    [ "$(records)" = 1 ] || fail "$2: one record expected: $(tvm eventlog)"
    [ "$(actions)" = "lock lock lock lock lock " ] || fail "$2: actions: $(actions)"
    reset_machine_logs
    tvm session unlock 2 >/dev/null
}
bind_session 2 "$key" 1

echo "== peers that lie: the key cannot be seen, the first poll locks once"
for fault in lying-key-length plain-echo zero-session refuse-login lying-length fail-status \
    short-plaintext; do
    start_peer "$fault"
    pid="$(start_warden 2)"
    expect_one_lock "$pid" "peer $fault"
    end_peer
done

echo "== the key pulled while appLogin waits for TvRemoteConnection"
start_peer
held="$TV_MACHINE/held"
background /dev/null env TV_SESSION=2 "$MUTEX_HOLDER" TvRemoteConnection 2500 "$held"
holder=$background_pid
wait_until 60 "[ -e '$held' ]"
pid="$(TV_WARDEN_TIMINGS="first=60000,next=60000,probe=100,attempts=1,openpause=10,exchange=5000" \
    start_warden 2)"
wait_until 60 "[ -e '$mailslot' ]"
tvm client unplug 2 "$key"
TV_SESSION=2 "$SENDER" disconnected
wait_ended "$holder" "the holder of TvRemoteConnection"
expect_one_lock "$pid" "key pulled during appLogin"
end_peer
rm -f "$held"

echo "== a program killed while it holds TvRemoteConnection"
start_peer
background /dev/null env TV_SESSION=2 "$MUTEX_HOLDER" TvRemoteConnection 600000 "$held"
holder=$background_pid
wait_until 60 "[ -e '$held' ]"
pid="$(start_warden 2)"
kill -9 "$holder"
# The first poll's login takes the abandoned mutex and finds the key: two polls, no lock.
wait_until 60 "[ \"\$(grep -c '^getResponse Read ok$' '$TV_MACHINE/logs/$pid')\" -ge 4 ]"
[ -z "$(actions)" ] || fail "abandoned mutex: locked with the key plugged: $(actions)"
running "$pid" || fail "abandoned mutex: TvWarden2 ended"
tvm client unplug 2 "$key"
expect_one_lock "$pid" "key pulled after the abandoned mutex"
end_peer
echo "PASS"
