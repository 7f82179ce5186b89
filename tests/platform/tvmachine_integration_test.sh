#!/bin/sh
# tvmachine end to end: two machines side by side, each with console session 1 of alice and
# remote-desktop session 2 of bob; SessionData values and settings (none in a FIFO or a folder),
# a lock notice reaching a program of session 1, a program of session 2 found in the process
# list and ended with exit code 0.
# usage: tvmachine_integration_test.sh TVMACHINE NOTICE_LISTENER SLEEPER
set -eu
TVMACHINE="$1"
listener="$2"
sleeper="$3"
. "$(dirname "$0")/../support/kit.sh"
machine_new
m1="$TV_MACHINE"
octet1="$octet"
machine_new
m2="$TV_MACHINE"
stray="$(mktemp -d /tmp/tvm.XXXXXX)"
at_exit 'rm -rf "$stray"'

on() {
    machine="$1"
    shift
    TV_MACHINE="$machine" tvm "$@"
}
# Polls up to 60 s for a line in a file.
wait_for_line() {
    within 60 grep -qx "$2" "$1" 2>/dev/null || fail "no line '$2' in $1: $(cat "$1" 2>/dev/null)"
}
tab="$(printf '\t')"
data='Software\Microsoft\Windows\CurrentVersion\Authentication\LogonUI\SessionData'

on "$m1" create 2>/dev/null && fail "a machine was created twice"

# A folder that create never made is no machine: every verb refuses it and writes nothing.
for verb in "session add 1 --console" "user add carol" "reg set Software\\X V 1" "setting set A 1" \
    "run 1 /bin/true" "ps" "key plug 1234" "session lock 1" "actions"; do
    # shellcheck disable=SC2086
    if out="$(on "$stray" $verb 2>&1)"; then
        fail "'$verb' ran on a folder that holds no machine"
    fi
    case "$out" in *"holds no machine"*) ;; *) fail "'$verb' on no machine said: $out" ;; esac
done
[ -z "$(ls -A "$stray")" ] || fail "verbs wrote into a folder that holds no machine: $(ls -A "$stray")"
for m in "$m1" "$m2"; do
    TV_MACHINE="$m" alice_and_bob
done
on "$m1" help | grep -q '^  taskkill' || fail "help lacks taskkill"
[ "$(cat "$m1/machine/loopback")" = "$octet1" ] || fail "loopback of machine 1"
[ "$(on "$m1" session list | sed -n 3p)" = "2${tab}active${tab}RDP-Tcp#3${tab}2${tab}bob${tab}unlocked" ] ||
    fail "session list: $(on "$m1" session list)"

# SessionData values and installation settings, per machine.
on "$m1" reg set "$data\\1" TvTokenId 123456w
on "$m1" reg set "HKLM\\$data\\1" LogonTime 1700000000 --qword
[ "$(on "$m1" reg get "$data\\1" tvtokenid)" = 123456w ] || fail "TvTokenId"
[ "$(on "$m1" reg get "$data\\1" LogonTime)" = 1700000000 ] || fail "LogonTime"
on "$m2" reg get "$data\\1" TvTokenId 2>/dev/null && fail "machine 2 sees machine 1's value"
on "$m1" reg set "$data\\1" LogonTime soon --qword 2>/dev/null && fail "a QWORD took text"
on "$m1" reg get "$data\\..\\..\\1" TvTokenId 2>/dev/null && fail "a key left the registry"
on "$m1" reg del "$data\\1" TvTokenId
on "$m1" reg get "$data\\1" TvTokenId 2>/dev/null && fail "deleted value still there"
[ "$(on "$m1" setting get LogonComponentClassId)" = '{6D2A9E41-7C3B-4F05-A8D6-1E9B0C47F2A3}' ] ||
    fail "default LogonComponentClassId"
on "$m1" setting set KeyAccessCode 4242
[ "$(on "$m1" setting get KeyAccessCode)" = 4242 ] || fail "setting set"
[ "$(on "$m2" setting get KeyAccessCode)" != 4242 ] || fail "machine 2 shares settings"
# A setting that is no regular file, a FIFO or a folder, is not set: its reader does not wait.
mkfifo "$m1/settings/Fifo"
mkdir "$m1/settings/Folder"
for name in Fifo Folder; do
    said="$(TV_MACHINE="$m1" timeout 60 "$TVMACHINE" setting get "$name" 2>&1)" && code=0 || code=$?
    [ "$code" != 124 ] || fail "setting get $name still read after 60 s"
    [ "$code" = 1 ] && [ "$said" = "tvmachine: no setting $name" ] ||
        fail "setting get $name: exit code $code, said '$said'"
done

# A lock of session 1 reaches the listening program of session 1, not the other machine's.
log1="$m1/listener.log"
log2="$m2/listener.log"
listen1="$(on "$m1" run --log "$log1" 1 "$listener")"
listen2="$(on "$m2" run --log "$log2" 1 "$listener")"
wait_for_line "$log1" listening
wait_for_line "$log2" listening
[ "$(on "$m1" session lock 1)" = 1 ] || fail "lock reached not one listener"
wait_for_line "$log1" "notice 7 1"
on "$m1" session list | grep -q "^1${tab}active${tab}Console${tab}0${tab}alice${tab}locked$" ||
    fail "session 1 not locked"
[ "$(on "$m1" session unlock 2)" = 0 ] || fail "session 2's notice reached session 1"
on "$m2" session list | grep -q "^1${tab}.*unlocked$" || fail "machine 2's session locked"
grep -q notice "$log2" && fail "machine 2's listener heard machine 1"

# A program of session 2 runs as bob, is listed by image and session, and ends with exit code 0.
sleeper_pid="$(on "$m1" run 2 "$sleeper" 30)"
on "$m1" ps | grep -qx "${sleeper_pid}${tab}2${tab}tv_test_sleeper.exe${tab}bob" ||
    fail "ps: $(on "$m1" ps)"
on "$m2" ps | grep -q tv_test_sleeper && fail "machine 2 lists machine 1's process"
[ "$(on "$m1" kill "$sleeper_pid")" = "${sleeper_pid}${tab}0" ] || fail "exit code after kill"
on "$m1" ps | grep -q tv_test_sleeper && fail "ended process still listed"

# A program that ends by itself keeps its own exit code.
short_pid="$(on "$m1" run 2 "$sleeper" 0)"
[ "$(on "$m1" wait --timeout 60000 "$short_pid")" = "${short_pid}${tab}7" ] || fail "own exit code"

# The machine's taskkill ends by image name, ignoring case, with exit code 1.
killed_pid="$(on "$m1" run 2 "$sleeper" 30)"
TV_MACHINE="$m1" "$m1/system/taskkill.exe" /F /IM:TV_TEST_SLEEPER.EXE >/dev/null || fail "taskkill"
[ "$(on "$m1" wait --timeout 60000 "$killed_pid")" = "${killed_pid}${tab}1" ] ||
    fail "taskkill exit code"
set +e
TV_MACHINE="$m1" "$m1/system/taskkill.exe" /F /IM:tv_test_sleeper.exe 2>/dev/null
[ $? -eq 128 ] || fail "taskkill of nothing"
set -e

# Logged-off sessions have nobody to run a program as; LocalSystem runs in session 0.
on "$m1" session logoff 2 >/dev/null
on "$m1" run 2 "$sleeper" 1 2>/dev/null && fail "ran in a session without user"
system_pid="$(on "$m1" run --system 0 "$sleeper" 30)"
on "$m1" ps | grep -qx "${system_pid}${tab}0${tab}tv_test_sleeper.exe${tab}SYSTEM" ||
    fail "system process: $(on "$m1" ps)"

[ "$(on "$m1" kill "$listen1")" = "${listen1}${tab}0" ] || fail "ending the listener"
[ "$(on "$m2" kill "$listen2")" = "${listen2}${tab}0" ] || fail "ending machine 2's listener"

# A held clock stands still and moves only when told; the other machine's follows the host.
host_before="$(date +%s)"
on "$m1" clock advance 1 2>/dev/null && fail "a clock that is not held was advanced"
on "$m1" clock hold 1000000000
for step in "advance 11:1000000011" "advance -12:999999999" "advance x:999999999" \
    "hold 1.5:999999999" "hold:999999999" "advance:999999999"; do
    # shellcheck disable=SC2086
    on "$m1" clock ${step%:*} 2>/dev/null || true
    [ "$(on "$m1" clock)" = "${step#*:}" ] || fail "clock ${step%:*}: $(on "$m1" clock)"
done
[ "$(on "$m2" clock)" -ge "$host_before" ] || fail "machine 2's clock: $(on "$m2" clock)"
on "$m1" clock release
[ "$(on "$m1" clock)" -ge "$host_before" ] || fail "the released clock: $(on "$m1" clock)"
echo "tvmachine integration: ok"
