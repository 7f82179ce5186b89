# Shared by the TvWarden2 integration tests: a fresh machine with console session 1 of alice and
# remote-desktop session 2 of bob. Sourced with TVMACHINE, WARDEN, SENDER and CLIENTPEER set.
set -eu
. "$(dirname "$0")/../support/loopback_octet.sh"
TV_MACHINE="$(mktemp -d /tmp/tvm.XXXX)"
export TV_MACHINE
# Short waits for the tests: first poll, next poll, the pause after a device notice, the
# TvSignal2 probe and the channel's attempts and waits.
export TV_WARDEN_TIMINGS="first=300,next=400,pause=20,probe=100,attempts=1,openpause=10,exchange=500"
data='Software\Microsoft\Windows\CurrentVersion\Authentication\LogonUI\SessionData'
tab="$(printf '\t')"

fail() {
    echo "FAIL: $*" >&2
    for log in "$TV_MACHINE"/logs/*; do
        [ -f "$log" ] && { echo "--- $log" >&2; cat "$log" >&2; }
    done
    exit 1
}
tvm() { "$TVMACHINE" "$@"; }
cleanup() {
    for pid in $(tvm ps 2>/dev/null | cut -f1); do
        tvm kill "$pid" >/dev/null 2>&1 || true
    done
    for pid in $background_pids; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$TV_MACHINE"
}
# Programs a test starts in the background itself (not through tvmachine run).
background_pids=""
trap cleanup EXIT

tvm create --loopback "$octet"
tvm user add alice --domain VONEL
tvm user add bob --domain VONEL
tvm session add 1 --console --user alice
tvm session add 2 --rdp --user bob

# Polls up to 10 s until the command succeeds.
wait_until() {
    for _ in $(seq 1000); do
        if eval "$1"; then return 0; fi
        sleep 0.01
    done
    fail "timed out waiting for: $1"
}
running() { tvm ps | cut -f1 | grep -qx "$1"; }
# Waits up to 60 s for a program the test started in the background to end; its exit status.
wait_ended() { # PID WHAT
    deadline=$(($(date +%s) + 60))
    while ps -o stat= -p "$1" 2>/dev/null | grep -qv '^Z'; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "$2 did not end within 60 s"
        sleep 0.01
    done
    wait "$1"
}
# `tvmachine wait` can miss a process between its end and its supervisor's record: retried.
exit_code() {
    deadline=$(($(date +%s) + 60))
    until out="$(tvm wait --timeout 60000 "$1" 2>/dev/null)"; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "process $1 did not end within 60 s"
        sleep 0.01
    done
    echo "$out" | cut -f2
}
bind_session() { # SESSION TOKENID SLOT
    tvm reg set "$data\\$1" TvTokenId "$2"
    tvm reg set "$data\\$1" TvTokenSlotNo "$3"
}
set_action() {
    mkdir -p "$TV_MACHINE/programfiles/Vonel/tolvane2"
    printf '[options]\nActionOnTokenDisconnect=%s\n' "$1" >"$TV_MACHINE/programfiles/Vonel/tolvane2/tolvane2.ini"
}
start_warden() { tvm run "$1" "$WARDEN" ${2:+"$2"}; }
# The console watcher listens for device notices and session notices.
wait_watching() { wait_until "[ -e '$TV_MACHINE/devices/$2/$1' ] && ls '$TV_MACHINE/notices/$2' 2>/dev/null | grep -q '^$1-'"; }
records() { tvm eventlog | grep -c "${tab}Logprov${tab}" || true; }
actions() { tvm actions | cut -f3 | tr '\n' ' '; }
reset_machine_logs() { rm -f "$TV_MACHINE/eventlog" "$TV_MACHINE/actions"; tvm session unlock 1 >/dev/null; }
