#!/bin/sh
# Runs the TvSignal2 start tests on a simulated machine of their own whose folder holds blanks,
# in remote-desktop session 2. usage: keyfill_signal_start_test.sh TVMACHINE TESTS
set -eu
TVMACHINE="$1"
tests="$2"
. "$(dirname "$0")/../support/kit.sh"
machine_new "/tmp/tvm signal start.XXXX"
tvm user add bob --domain VONEL
tvm session add 2 --rdp --user bob
TV_SESSION=2 "$tests"
