#!/bin/sh
# The Windows build of TvSignal2 under Wine: it loads, and with no remote-desktop protocol (Wine
# has no WTS sessions) it ends at once with 0.
# usage: signal_win_start_test.sh WINE TVSIGNAL2_EXE
set -eu
"$1" "$2"
echo "PASS"
