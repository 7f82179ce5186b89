# Shared by the TvWarden2 integration tests: a fresh machine with console session 1 of alice and
# remote-desktop session 2 of bob. Sourced with TVMACHINE, WARDEN, SENDER and CLIENTPEER set.
set -eu
. "$(dirname "$0")/../support/kit.sh"
# Short waits for the tests: first poll, next poll, the pause after a device notice, the
# TvSignal2 probe and the channel's attempts and waits.
export TV_WARDEN_TIMINGS="first=300,next=400,pause=20,probe=100,attempts=1,openpause=10,exchange=500"
data='Software\Microsoft\Windows\CurrentVersion\Authentication\LogonUI\SessionData'
tab="$(printf '\t')"

on_fail() {
    for log in "$TV_MACHINE"/logs/*; do
        [ -f "$log" ] && { echo "--- $log"; cat "$log"; }
    done
}
machine_new
tvm user add alice --domain VONEL
tvm user add bob --domain VONEL
tvm session add 1 --console --user alice
tvm session add 2 --rdp --user bob

bind_session() { # SESSION TOKENID SLOT
    tvm reg set "$data\\$1" TvTokenId "$2"
    tvm reg set "$data\\$1" TvTokenSlotNo "$3"
}
set_action() {
    mkdir -p "$product"
    printf '[options]\nActionOnTokenDisconnect=%s\n' "$1" >"$product/tolvane2.ini"
}
start_warden() { tvm run "$1" "$WARDEN" ${2:+"$2"}; }
# The console watcher listens for device notices and session notices.
wait_watching() { wait_until 60 "[ -e '$TV_MACHINE/devices/$2/$1' ] && ls '$TV_MACHINE/notices/$2' 2>/dev/null | grep -q '^$1-'"; }
records() { tvm eventlog | grep -c "${tab}Logprov${tab}" || true; }
actions() { tvm actions | cut -f3 | tr '\n' ' '; }
reset_machine_logs() { rm -f "$TV_MACHINE/eventlog" "$TV_MACHINE/actions"; tvm session unlock 1 >/dev/null; }
