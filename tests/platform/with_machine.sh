#!/bin/sh
# Runs a test program on a fresh simulated machine in session 1: console session 1 of alice
# (administrator), remote-desktop session 2 of bob. usage: with_machine.sh TVMACHINE PROGRAM...
set -eu
tool="$1"
shift
TV_MACHINE="$(mktemp -d /tmp/tvm.XXXX)"
export TV_MACHINE
cleanup() {
    for pid in $("$tool" ps | cut -f1); do
        "$tool" kill "$pid" >/dev/null 2>&1 || true
    done
    rm -rf "$TV_MACHINE"
}
trap cleanup EXIT
"$tool" create
"$tool" user add alice --domain VONEL --admin
"$tool" user add bob --domain VONEL
"$tool" session add 1 --console --user alice
"$tool" session add 2 --rdp --user bob --winstation 'RDP-Tcp#3'
status=0
TV_SESSION=1 "$@" || status=$?
exit "$status"
