#!/bin/bash
# tolvane2_service.exe under Wine's service manager: installed with -install it is registered as
# it should be, reaches RUNNING and answers an echo datagram on 127.0.0.1:57987; -stop and
# -remove print their lines; a start request that fails prints its error code. The
# console lines are compared to the character (the C runtime's text mode ends them with CR LF).
# usage: service_win_test.sh WINE TOLVANE2_SERVICE_EXE
set -u
wine="$1"
exe="$2"
. "$(dirname "$0")/../support/kit.sh"
run() { "$wine" "$exe" "$@" 2>/dev/null | tr -d '\r'; }
on_fail() { run -remove >/dev/null; }
expect() {
    local want="$1"
    shift
    expect_output "$want" run "$@"
}

installed="Tolvane2 service is installed
Tolvane2 service is run"
expect "$installed" -install
expect "Tolvane2 service is already running" -start
# The registration as CreateServiceW left it: own process (0x10), automatic start (2), normal
# error control (1), LocalSystem, the quoted program path with -svc.
key='HKLM\System\CurrentControlSet\Services\Tolvane2 Service'
value() { "$wine" reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z]* *//p"; }
[ "$(value DisplayName)" = "Tolvane2 Service" ] || fail "DisplayName: $(value DisplayName)"
[ "$(value Type)" = 0x10 ] || fail "Type: $(value Type)"
[ "$(value Start)" = 0x2 ] || fail "Start: $(value Start)"
[ "$(value ErrorControl)" = 0x1 ] || fail "ErrorControl: $(value ErrorControl)"
[ "$(value ObjectName)" = LocalSystem ] || fail "ObjectName: $(value ObjectName)"
case "$(value ImagePath)" in
'"'*'\tolvane2_service.exe" -svc') ;;
*) fail "ImagePath: $(value ImagePath)" ;;
esac
echo_once() {
    python3 - <<'PY'
import socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.settimeout(2)
s.sendto(b"hello wine", ("127.0.0.1", 57987))
try:
    print(s.recvfrom(64)[0].decode())
except OSError:
    print("no answer")
PY
}
echo=""
within 60 'echo="$(echo_once)"; [ "$echo" = "hello wine" ]' || fail "the echo was '$echo'"
expect "Tolvane2 service is stopped" -stop
expect "Tolvane2 service is not running" -stop
expect "Tolvane2 service is removed" -remove
expect "Tolvane2 service is not installed" -start

# A start request that fails: its error code, then the line; installed from a copy that is
# then deleted.
gone="${WINEPREFIX:-$HOME/.wine}/drive_c/tvgone"
mkdir -p "$gone"
cp "$exe" "$gone/tolvane2_service.exe"
got="$("$wine" "$gone/tolvane2_service.exe" -install 2>/dev/null | tr -d '\r')"
[ "$got" = "$installed" ] || fail "the copy's -install printed '$got'"
expect "Tolvane2 service is stopped" -stop
rm -r "$gone"
expect "StartService error 2
Tolvane2 service failed to run" -start
expect "Tolvane2 service is removed" -remove
echo PASS
