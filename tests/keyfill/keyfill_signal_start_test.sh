#!/bin/sh
# Runs the TvSignal2 start tests on a simulated machine of their own whose folder holds blanks,
# in remote-desktop session 2. usage: keyfill_signal_start_test.sh TVMACHINE TESTS
set -eu
tool="$1"
tests="$2"
TV_MACHINE="$(mktemp -d "/tmp/tvm signal start.XXXX")"
export TV_MACHINE
trap 'rm -rf "$TV_MACHINE"' EXIT
. "$(dirname "$0")/../support/loopback_octet.sh"
"$tool" create
mkdir -p "$TV_MACHINE/machine"
printf '%s' "$octet" >"$TV_MACHINE/machine/loopback"
"$tool" user add bob --domain VONEL
"$tool" session add 2 --rdp --user bob
TV_SESSION=2 "$tests"
