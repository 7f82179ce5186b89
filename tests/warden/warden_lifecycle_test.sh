#!/bin/sh
# TvWarden2's start and end in a console session: "/stop", the single instance, the session
# notices that end it and those that do not, missing SessionData values.
# usage: warden_lifecycle_test.sh TVMACHINE WARDEN
TVMACHINE="$1"
WARDEN="$2"
. "$(dirname "$0")/warden_test_lib.sh"

# Missing SessionData values: exit 0 without watching.
pid="$(start_warden 1)"
[ "$(exit_code "$pid")" = 0 ] || fail "no TvTokenId: exit code"
tvm reg set "$data\\1" TvTokenId 123456
pid="$(start_warden 1)"
[ "$(exit_code "$pid")" = 0 ] || fail "no TvTokenSlotNo: exit code"
[ -z "$(actions)" ] || fail "a start without values acted"

# "/stop" without a running instance: exit 1 at once.
pid="$(start_warden 1 /stop)"
[ "$(exit_code "$pid")" = 1 ] || fail "/stop alone: exit code"

bind_session 1 123456 1
tvm key plug 123456
pid="$(start_warden 1)"
wait_watching "$pid" 1
second="$(start_warden 1)"
[ "$(exit_code "$second")" = 0 ] || fail "second instance: exit code"
running "$pid" || fail "the first instance ended"
stopper="$(start_warden 1 /STOP)"
[ "$(exit_code "$stopper")" = 1 ] || fail "/STOP: exit code"
# The stopper returns only after the running instance's teardown.
grep -qx "Tokens released" "$TV_MACHINE/logs/$pid" || fail "/STOP returned before the teardown"
[ "$(exit_code "$pid")" = 0 ] || fail "stopped instance: exit code"
[ -z "$(actions)" ] || fail "/stop acted"

# "/stop " with a trailing blank is a normal start.
pid="$(start_warden 1 '/stop ')"
wait_watching "$pid" 1
running "$pid" || fail "'/stop ' did not start a watcher"

# Unlock and a new remote connection leave it running; lock ends it.
tvm session unlock 1 >/dev/null
tvm session remote-connect 1 >/dev/null
sleep 0.3
running "$pid" || fail "unlock or connect ended the watcher"
tvm session lock 1 >/dev/null
[ "$(exit_code "$pid")" = 0 ] || fail "lock: exit code"
tvm session unlock 1 >/dev/null

for event in disconnect logoff; do
    pid="$(start_warden 1)"
    wait_watching "$pid" 1
    tvm session "$event" 1 >/dev/null
    [ "$(exit_code "$pid")" = 0 ] || fail "$event: exit code"
    tvm session logon 1 alice >/dev/null
done
[ -z "$(actions)" ] || fail "a session change made the watcher act: $(actions)"

# An instance of another session is no second instance: with session 1 watched, a start in
# session 2 goes on to its key list (no client peer there, so its appLogin fails).
pid="$(start_warden 1)"
wait_watching "$pid" 1
bind_session 2 123456 1
other="$(start_warden 2)"
wait_until 60 "grep -qx 'appLogin error' '$TV_MACHINE/logs/$other'"
running "$pid" || fail "a start in another session ended the watcher"
echo "PASS"
