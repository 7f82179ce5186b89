#!/bin/sh
# Runs a test program on a fresh simulated machine in session 1: console session 1 of alice
# (administrator), remote-desktop session 2 of bob. usage: with_machine.sh TVMACHINE PROGRAM...
set -eu
TVMACHINE="$1"
shift
. "$(dirname "$0")/kit.sh"
machine_new
alice_and_bob
status=0
TV_SESSION=1 "$@" || status=$?
exit "$status"
