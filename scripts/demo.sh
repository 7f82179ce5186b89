#!/usr/bin/env bash
# The suite's main road on a simulated machine: a user logs on with the USB key, the logon
# service binds the session and starts TvWarden2 there, the key is pulled, the workstation
# locks and the operation is in the event log. Needs the linux build (scripts/build.sh linux);
# usage: scripts/demo.sh [BUILD_DIR] (default build/linux).
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$(cd "${1:-build/linux}" && pwd)"
tvm() { "$bin/tools/tvmachine/tvmachine" "$@"; }
say() { printf '\n== %s\n' "$*"; }
wait_for() {
    local what="$1"
    shift
    for _ in $(seq 200); do
        if "$@" >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.05
    done
    echo "demo: gave up waiting for $what" >&2
    exit 1
}

# Listings under a line of column names, their times in local time.
local_times() {
    local when rest
    while IFS=$'\t' read -r when rest; do
        printf '%(%Y-%m-%d %H:%M:%S)T\t%s\n' "$when" "$rest"
    done
}
sessions() { printf 'session\tstate\tWinStation\tprotocol\tuser\tlocked\n'; tvm session list; }
processes() { printf 'pid\tsession\timage\taccount\n'; tvm ps; }

. tests/support/loopback_octet.sh
TV_MACHINE="$(mktemp -d /tmp/tvm.XXXXXX)"
export TV_MACHINE
cleanup() {
    for pid in $(tvm ps 2>/dev/null | cut -f1); do
        tvm kill "$pid" >/dev/null 2>&1 || true
    done
    rm -rf "$TV_MACHINE"
}
trap cleanup EXIT

serial=305419896
logonui='Software\Microsoft\Windows\CurrentVersion\Authentication\LogonUI'

say "a machine with alice logged on at the console (session 1) and her key plugged in"
tvm create --loopback "$octet"
tvm user add alice --domain VONEL
tvm session add 1 --console --user alice
tvm key plug "$serial"
sid="$(tvm user list | awk -F'\t' '$1 == "alice" { print $3 }')"
# What LogonUI and the session-change handler record at a logon through the key's tile.
tvm reg set "$logonui\\UserTile" "$sid" "$(tvm setting get LogonComponentClassId)"
tvm reg set "$logonui\\SessionData\\1" LogonTime "$(date +%s)" --qword
sessions

say "the logon service is installed from the product folder and runs as LocalSystem"
product="$TV_MACHINE/programfiles/Vonel/tolvane2"
mkdir -p "$product"
cp "$bin/service/tolvane2_service" "$bin/warden/TvWarden2" "$product/"
# Run as an administrator of the machine would: its output is the service's console lines.
service_command() {
    local out="$TV_MACHINE/service_command.log"
    local pid
    : >"$out"
    pid="$(tvm run --system --log "$out" 0 "$product/tolvane2_service" "$@")"
    tvm wait "$pid" >/dev/null
    cat "$out"
}
service_command -install
printf 'service\tstate\tcheckpoint\texit code\tprocess\n'
tvm service list

say "the logon component reports the logon: serial $serial, slot 1"
logon() {
    local out="$TV_MACHINE/logonstub.log"
    local pid
    pid="$(tvm run --system --log "$out" 0 "$bin/tools/logonstub/logonstub" record "$serial" 1 "$sid" VONEL)"
    tvm wait "$pid" >/dev/null 2>&1 || sleep 0.2
    grep -q pong "$out"
}
# The service may still be starting: a few tries, each waiting for the answer.
for try in $(seq 20); do
    logon && break
    [ "$try" -lt 20 ] || { echo "demo: the service did not answer" >&2; exit 1; }
done
cat "$TV_MACHINE/logonstub.log"
warden_running() { tvm ps | awk -F'\t' '$2 == 1 && $3 == "TvWarden2.exe"' | grep -q .; }
wait_for "TvWarden2 in session 1" warden_running
echo "TvTokenId = $(tvm reg get "$logonui\\SessionData\\1" TvTokenId)"
echo "TvTokenSlotNo = $(tvm reg get "$logonui\\SessionData\\1" TvTokenSlotNo)"
processes

say "TvWarden2 is killed: the service's watchdog (15 s after its start, then every 10 s) restarts it"
warden_pid() { tvm ps | awk -F'\t' '$2 == 1 && $3 == "TvWarden2.exe" { print $1 }'; }
killed="$(warden_pid)"
tvm kill "$killed" >/dev/null
restarted() { [ -n "$(warden_pid)" ] && [ "$(warden_pid)" != "$killed" ]; }
for _ in $(seq 600); do
    restarted && break
    sleep 0.1
done
restarted || { echo "demo: the watchdog did not restart TvWarden2" >&2; exit 1; }
echo "TvWarden2 $killed killed, TvWarden2 $(warden_pid) started by the watchdog"

say "the key is pulled"
sleep 1
tvm key unplug "$serial"
locked() { tvm actions | grep -q lock; }
wait_for "the lock" locked
warden_gone() { ! warden_running; }
wait_for "TvWarden2 to end" warden_gone

say "what the machine recorded"
echo "-- lock and log-off actions (TvWarden2 calls LockWorkStation five times in a row: one line per call)"
printf 'local time\tsession\taction\n'
tvm actions | local_times
echo "-- event log (Logprov: event id 3 = the workstation was locked; texts: key serial | slot)"
printf 'local time\tsource\ttype\tevent id\ttexts\n'
tvm eventlog | local_times
echo "-- sessions"
sessions

say "the service is stopped and removed"
service_command -stop
service_command -remove
processes
echo
echo "demo: the key was pulled and session 1 was locked"
