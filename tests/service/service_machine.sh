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
. "$(dirname "$0")/../support/kit.sh"
machine_new
alice_and_bob
tvm user add carol --domain VONEL
tvm session add 3 --console --user carol --state disconnected
tvm session add 4 --console
PRODUCT_FOLDER="$product"
export PRODUCT_FOLDER
product_copy "$service" tolvane2_service
product_copy "$sleeper" TvWarden2
product_copy "$sleeper" TvSignal2
# A job gives up after 8 passes 250 ms apart instead of 100 passes 3.5 s apart; the watchdog
# stays out of the way unless a test sets its own waits.
TV_SERVICE_TIMINGS="${TV_SERVICE_TIMINGS:-passes=8,passpause=250,signalpause=200,first=3600000}"
export TV_SERVICE_TIMINGS

log="$TV_MACHINE/test.log"
pid="$(tvm run --system --log "$log" 0 "$@")"
code="$(tvm wait --timeout 540000 "$pid" | cut -f2)"
cat "$log"
exit "$code"
