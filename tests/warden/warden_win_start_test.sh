#!/bin/sh
# TvWarden2.exe under Wine: it loads with Logprov.dll beside it, "/stop" without a running
# instance ends with 1, and a start in a session without SessionData values ends with 0.
# usage: warden_win_start_test.sh WINE TVWARDEN2_EXE
set -u
wine="$1"
exe="$2"
. "$(dirname "$0")/../support/kit.sh"
status=0
"$wine" "$exe" /stop >/dev/null 2>&1 || status=$?
[ "$status" = 1 ] || fail "/stop gave $status"
status=0
"$wine" "$exe" >/dev/null 2>&1 || status=$?
[ "$status" = 0 ] || fail "a start without SessionData gave $status"
echo PASS
