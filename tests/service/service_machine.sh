#!/bin/bash
# Runs a test command as LocalSystem on a fresh simulated machine with the logon service in its
# folder (the command installs it): alice (administrator) active in console session 1, bob active in remote-desktop
# session 2 (RDP-Tcp#3), carol in disconnected console session 3, nobody in session 4. A test
# program stands in for TvWarden2 and TvSignal2 in the service's folder.
# usage: service_machine.sh TVMACHINE SERVICE LOGONSTUB SLEEPER COMMAND...
# The command gets TVMACHINE, LOGONSTUB, PRODUCT_FOLDER, TV_LOOPBACK and TV_SERVICE_TIMINGS.
set -eu
TVMACHINE="$1"
service="$2"
LOGONSTUB="$3"
sleeper="$4"
shift 4
export TVMACHINE LOGONSTUB

. "$(dirname "$0")/../support/loopback_octet.sh"
TV_MACHINE="$(mktemp -d /tmp/tvm.XXXX)"
export TV_MACHINE TV_LOOPBACK="127.77.$octet.1"
cleanup() {
    for pid in $("$TVMACHINE" ps 2>/dev/null | cut -f1); do
        "$TVMACHINE" kill "$pid" >/dev/null 2>&1 || true
    done
    rm -rf "$TV_MACHINE"
}
trap cleanup EXIT

"$TVMACHINE" create --loopback "$octet" >/dev/null
"$TVMACHINE" user add alice --domain VONEL --admin
"$TVMACHINE" user add bob --domain VONEL
"$TVMACHINE" user add carol --domain VONEL
"$TVMACHINE" session add 1 --console --user alice
"$TVMACHINE" session add 2 --rdp --user bob --winstation 'RDP-Tcp#3'
"$TVMACHINE" session add 3 --console --user carol --state disconnected
"$TVMACHINE" session add 4 --console
PRODUCT_FOLDER="$TV_MACHINE/programfiles/Vonel/tolvane2"
export PRODUCT_FOLDER
mkdir -p "$PRODUCT_FOLDER"
cp "$service" "$PRODUCT_FOLDER/tolvane2_service"
cp "$sleeper" "$PRODUCT_FOLDER/TvWarden2"
cp "$sleeper" "$PRODUCT_FOLDER/TvSignal2"
# A job gives up after 8 passes 250 ms apart instead of 100 passes 3.5 s apart; the watchdog
# stays out of the way unless a test sets its own waits.
TV_SERVICE_TIMINGS="${TV_SERVICE_TIMINGS:-passes=8,passpause=250,signalpause=200,first=3600000}"
export TV_SERVICE_TIMINGS

log="$TV_MACHINE/test.log"
pid="$("$TVMACHINE" run --system --log "$log" 0 "$@")"
code="$("$TVMACHINE" wait --timeout 540000 "$pid" | cut -f2)"
cat "$log"
exit "$code"
