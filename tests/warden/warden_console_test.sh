#!/bin/sh
# TvWarden2 in a console session: the logon key pulled locks (or logs off, or nothing), a second
# key pulled changes nothing, the key absent at start acts during start-up.
# usage: warden_console_test.sh TVMACHINE WARDEN
TVMACHINE="$1"
WARDEN="$2"
. "$(dirname "$0")/warden_test_lib.sh"

# Key present with a second key beside it: the second key pulled changes nothing; the logon key
# pulled gives one record with operation 3, the serial and the slot, five locks, and the lock
# notice ends the program.
bind_session 1 123456w 3
tvm key plug 555
tvm key plug 123456
pid="$(start_warden 1)"
wait_watching "$pid" 1
tvm key unplug 555
sleep 0.3
running "$pid" || fail "a second key pulled ended the watcher"
[ "$(records)" = 0 ] || fail "a second key pulled was recorded"
tvm key unplug 123456
[ "$(exit_code "$pid")" = 0 ] || fail "exit code after the lock"
tvm eventlog | grep -q "${tab}Logprov${tab}information${tab}3${tab}123456 | 3\$" ||
    fail "record of the lock: $(tvm eventlog)"
[ "$(records)" = 1 ] || fail "one record expected"
[ "$(actions)" = "lock lock lock lock lock " ] || fail "five lock calls: $(actions)"
tvm session list | grep -q "^1${tab}.*${tab}locked\$" || fail "session 1 not locked"
grep -qx "Tokens released" "$TV_MACHINE/logs/$pid" || fail "no release traces"

# Log-off in its spellings: record 2 and a log-off, which ends the program.
for action in LogOff signout LOGOUT; do
    reset_machine_logs
    tvm session logon 1 alice >/dev/null
    set_action "$action"
    tvm key plug 123456
    pid="$(start_warden 1)"
    wait_watching "$pid" 1
    tvm key unplug 123456
    [ "$(exit_code "$pid")" = 0 ] || fail "$action: exit code"
    tvm eventlog | grep -q "${tab}Logprov${tab}information${tab}2${tab}123456 | 3\$" ||
        fail "$action: record of the log-off: $(tvm eventlog)"
    [ "$(actions)" = "logoff " ] || fail "$action: actions $(actions)"
done
tvm session logon 1 alice >/dev/null

# "log off" with a blank is no log-off word: lock.
reset_machine_logs
set_action "log off"
tvm key plug 123456
pid="$(start_warden 1)"
wait_watching "$pid" 1
tvm key unplug 123456
exit_code "$pid" >/dev/null
[ "$(actions)" = "lock lock lock lock lock " ] || fail "'log off' should lock: $(actions)"

# None: nothing recorded or done, watching ends (the key plugged again and pulled changes
# nothing), the program runs until the session is locked.
reset_machine_logs
set_action none
tvm key plug 123456
pid="$(start_warden 1)"
wait_watching "$pid" 1
tvm key unplug 123456
wait_until 60 "[ ! -e '$TV_MACHINE/devices/1/$pid' ]"
running "$pid" || fail "none: the program ended"
tvm key plug 123456
tvm key unplug 123456
[ "$(records)" = 0 ] && [ -z "$(actions)" ] || fail "none: something was done"
tvm session lock 1 >/dev/null
[ "$(exit_code "$pid")" = 0 ] || fail "none: exit code after the lock notice"

# Key absent at start: the action runs during window creation and the program ends with 0.
reset_machine_logs
set_action lock
pid="$(start_warden 1)"
[ "$(exit_code "$pid")" = 0 ] || fail "absent at start: exit code"
[ "$(records)" = 1 ] && [ "$(actions)" = "lock lock lock lock lock " ] ||
    fail "absent at start: record and lock expected"
reset_machine_logs
set_action none
pid="$(start_warden 1)"
[ "$(exit_code "$pid")" = 0 ] || fail "absent at start, none: exit code"
[ "$(records)" = 0 ] && [ -z "$(actions)" ] || fail "absent at start, none: something was done"

# Leading zeros never match: the key counts as absent at start.
reset_machine_logs
set_action lock
bind_session 1 0123456 -1
tvm key plug 123456
pid="$(start_warden 1)"
[ "$(exit_code "$pid")" = 0 ] || fail "leading zeros: exit code"
tvm eventlog | grep -q "${tab}3${tab}123456 | -1\$" || fail "leading zeros: record $(tvm eventlog)"
tvm key unplug 123456

# A slot of 70000 is recorded as 4464 (16-bit wrap).
reset_machine_logs
bind_session 1 2147483647 70000
tvm key plug 2147483647
pid="$(start_warden 1)"
wait_watching "$pid" 1
tvm key unplug 2147483647
[ "$(exit_code "$pid")" = 0 ] || fail "slot 70000: exit code"
tvm eventlog | grep -q "${tab}3${tab}2147483647 | 4464\$" || fail "slot 70000: $(tvm eventlog)"
echo "PASS"
