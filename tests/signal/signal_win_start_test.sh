#!/bin/sh
# The Windows build of TvSignal2 under Wine: it loads, and with no remote-desktop protocol (Wine
# has no WTS sessions) it ends at once with 0.
# usage: signal_win_start_test.sh WINE TVSIGNAL2_EXE
set -eu
. "$(dirname "$0")/../support/kit.sh"
status=0
"$1" "$2" || status=$?
[ "$status" = 0 ] || fail "TvSignal2 under Wine ended with $status"
echo "PASS"
