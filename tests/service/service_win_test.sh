#!/bin/bash
# tolvane2_service.exe under Wine's service manager: installed with -install it reaches RUNNING
# and answers an echo datagram on 127.0.0.1:57987; -stop and -remove print their lines. The
# console lines are compared to the character (the C runtime's text mode ends them with CR LF).
# usage: service_win_test.sh WINE TOLVANE2_SERVICE_EXE
set -u
wine="$1"
exe="$2"
run() { "$wine" "$exe" "$@" 2>/dev/null | tr -d '\r'; }
fail() {
    echo "FAIL: $*"
    run -remove >/dev/null
    exit 1
}
expect() {
    local want="$1"
    shift
    local got
    got="$(run "$@")"
    [ "$got" = "$want" ] || fail "$* printed '$got', expected '$want'"
}

expect "Tolvane2 service is installed
Tolvane2 service is run" -install
expect "Tolvane2 service is already running" -start
echo=""
for _ in $(seq 20); do
    echo="$(python3 - <<'PY'
import socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.settimeout(2)
s.sendto(b"hello wine", ("127.0.0.1", 57987))
try:
    print(s.recvfrom(64)[0].decode())
except OSError:
    print("no answer")
PY
)"
    [ "$echo" = "hello wine" ] && break
    sleep 0.5
done
[ "$echo" = "hello wine" ] || fail "the echo was '$echo'"
expect "Tolvane2 service is stopped" -stop
expect "Tolvane2 service is not running" -stop
expect "Tolvane2 service is removed" -remove
expect "Tolvane2 service is not installed" -start
echo PASS
