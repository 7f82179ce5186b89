#!/bin/sh
# logsetup's switches on a simulated machine, the program installed in the product folder
# beside Logprov.dll: "-i" installs the publisher only while it is absent, "-r" removes it only
# while present, in any letter case; exit code 1 whatever happened; the lock that TvWarden2
# records through Logprov lands in the event log once the publisher is installed.
# usage: logsetup_switch_test.sh TVMACHINE WARDEN LOGSETUP
TVMACHINE="$1"
WARDEN="$2"
LOGSETUP="$3"
. "$(dirname "$0")/../warden/warden_test_lib.sh"

publisher='SOFTWARE\Microsoft\Windows\CurrentVersion\WINEVT\Publishers\{7c1e90b3-5a4d-4e62-9f07-b83a6d25c1e4}'
product_copy "$LOGSETUP" logsetup
echo stand-in >"$product/Logprov.dll"

setup() { # SWITCH EXPECTED-TOOL-RUNS EXPECTED-PUBLISHER(0|1)
    rm -f "$TV_MACHINE/toolruns"
    code=0
    "$product/logsetup" "$1" || code=$?
    [ "$code" = 1 ] || fail "logsetup $1: exit code $code"
    runs="$(tvm toolruns | cut -f1,2,3 | tr '\t\n' ': ')"
    [ "$runs" = "$2" ] || fail "logsetup $1: tool runs '$runs', expected '$2'"
    if tvm reg get "$publisher" ResourceFileName >/dev/null 2>&1; then state=1; else state=0; fi
    [ "$state" = "$3" ] || fail "logsetup $1: publisher state $state"
    [ -z "$(ls "$TV_MACHINE/temp" 2>/dev/null)" ] || fail "logsetup $1: a temporary file is left"
}

setup -r "" 0
setup -i "icacls.exe:0:$product/Logprov.dll wevtutil.exe:0:im " 1
[ "$(tvm reg get "$publisher" MessageFileName)" = "$product/Logprov.dll" ] ||
    fail "the publisher does not name the DLL"
setup -I "" 1

# TvWarden2 records the lock through Logprov.
bind_session 1 123456 3
tvm key plug 123456
pid="$(start_warden 1)"
wait_watching "$pid" 1
tvm key unplug 123456
[ "$(exit_code "$pid")" = 0 ] || fail "exit code of TvWarden2 after the lock"
tvm eventlog | grep -q "${tab}Logprov${tab}information${tab}3${tab}123456 | 3\$" ||
    fail "no lock record: $(tvm eventlog)"

setup -R "icacls.exe:0:$product/Logprov.dll wevtutil.exe:0:um " 0
setup -r "" 0

# Without the DLL nothing runs, nothing is shown, and the exit code is still 1.
rm "$product/Logprov.dll"
setup -i "" 0
echo "PASS"
