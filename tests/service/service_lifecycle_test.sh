#!/bin/bash
# The service's registration and lifecycle on a simulated machine (run by service_machine.sh,
# with a watchdog whose one tick comes half a second after each start): what -install
# registers, the image path's limit, a start request that fails, user-defined controls, and a
# stop that comes while the tick waits for a program's answer.
set -eu
. "$(dirname "$0")/../support/kit.sh"
name='Tolvane2 Service'
on_fail() {
    tvm ps
    tvm service reports "$name" || true
}
# Runs tolvane2_service (PRODUCT_FOLDER's, or the program given with -p) and prints its output.
control() {
    local program="$PRODUCT_FOLDER/tolvane2_service"
    if [ "$1" = -p ]; then
        program="$2"
        shift 2
    fi
    local out pid
    out="$(mktemp "$TV_MACHINE/control.XXXX")"
    pid="$(tvm run --system --log "$out" 0 "$program" "$@")"
    tvm wait --timeout 60000 "$pid" >/dev/null
    cat "$out"
}
expect() {
    local want="$1"
    shift
    expect_output "$want" control "$@"
}
installed="Tolvane2 service is installed
Tolvane2 service is run"
state() { tvm service status "$name" | head -1 | cut -f2; }

echo "== the registration as -install leaves it"
expect "$installed" -install
registration="$(tvm service status "$name" | tail -n +2)"
[ "$registration" = "image	\"$PRODUCT_FOLDER/tolvane2_service\" -svc
display	Tolvane2 Service
type	16
start	2
errorcontrol	1
accepted	0x85" ] || fail "the registration read back: $registration"
expect "Tolvane2 service is removed" -remove

echo "== an image path of 259 characters is installed whole; one more installs nothing"
# A copy of the program at a path of LENGTH characters (folders of at most 50 characters); its
# image path, quoted and with " -svc", is 7 characters longer.
deep_copy() {
    local dir="$TV_MACHINE/deep$1"
    local rest=$(($1 - ${#dir} - ${#tail}))
    while [ "$rest" -gt 0 ]; do
        local part=$((rest > 51 ? 51 : rest))
        dir="$dir/$(printf 'd%.0s' $(seq $((part - 1))))"
        rest=$((rest - part))
    done
    mkdir -p "$dir"
    cp "$PRODUCT_FOLDER/tolvane2_service" "$dir$tail"
    echo "$dir$tail"
}
tail=/tolvane2_service
fits="$(deep_copy 252)"
[ ${#fits} = 252 ] || fail "the long path has ${#fits} characters"
expect "$installed" -p "$fits" -install
image="$(tvm service status "$name" | sed -n 's/^image\t//p')"
[ "$image" = "\"$fits\" -svc" ] || fail "the long image path was kept as '$image'"
expect "Tolvane2 service is removed" -remove
too_long="$(deep_copy 253)"
expect "Tolvane2 service failed to install " -p "$too_long" -install
[ -z "$(tvm service list)" ] || fail "an image path of 260 characters was registered"

echo "== a start request that fails prints its error code and only the service's lines"
mkdir "$TV_MACHINE/gone"
cp "$PRODUCT_FOLDER/tolvane2_service" "$TV_MACHINE/gone/tolvane2_service"
expect "$installed" -p "$TV_MACHINE/gone/tolvane2_service" -install
expect "Tolvane2 service is stopped" -stop
# A program that ends before its dispatcher connects: ERROR_SERVICE_REQUEST_TIMEOUT, 1053.
printf '#!/bin/sh\nexit 0\n' >"$TV_MACHINE/gone/tolvane2_service"
expect "StartService error 41d
Tolvane2 service failed to run" -start
# No program at all: ERROR_FILE_NOT_FOUND.
rm "$TV_MACHINE/gone/tolvane2_service"
expect "StartService error 2
Tolvane2 service failed to run" -start
expect "Tolvane2 service is removed" -remove

echo "== user-defined controls reach the handler, which does not implement them"
expect "$installed" -install
for control in 128 200 255; do
    got="$(tvm service control "$name" $control 2>&1)" && fail "control $control succeeded"
    [ "$got" = "tvmachine: control failed: error 120" ] || fail "control $control: $got"
done
# A control the service does not accept stays refused by the manager.
got="$(tvm service control "$name" 2 2>&1)" && fail "the pause control succeeded"
[ "$got" = "tvmachine: control failed: error 1052" ] || fail "the pause control: $got"
[ "$(state)" = RUNNING ] || fail "the controls changed the state to $(state)"
expect "Tolvane2 service is stopped" -stop

echo "== a stop while the watchdog's tick waits for TvWarden2's answer restarts nothing"
logonui='Software\Microsoft\Windows\CurrentVersion\Authentication\LogonUI'
tvm reg set "$logonui\\SessionData\\1" TvTokenId 101
tvm reg set "$logonui\\SessionData\\1" TvTokenSlotNo 1
tvm reg set "$logonui\\SessionData\\1" LogonTime "$(($(date +%s) - 60))" --qword
# TvWarden2 notes each start and each probe, and answers a probe only after 6 seconds.
starts="$TV_MACHINE/warden.starts"
probes="$TV_MACHINE/warden.probes"
cat >"$TV_MACHINE/slow_responder.py" <<PY
import os, socket, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("$TV_LOOPBACK", 47590 + int(os.environ["TV_SESSION"])))
open("$probes", "a").write("ready\n")
while True:
    data, sender = s.recvfrom(64)
    open("$probes", "a").write("probe\n")
    time.sleep(6)
    s.sendto(b"pong", sender)
PY
cat >"$PRODUCT_FOLDER/TvWarden2" <<SH
#!/bin/sh
echo started >>"$starts"
exec /usr/bin/python3 "$TV_MACHINE/slow_responder.py"
SH
wait_line() {
    wait_until 60 "grep -q '^$1\$' '$probes' 2>/dev/null" "TvWarden2 wrote no '$1' line"
}
warden="$(tvm run 1 "$PRODUCT_FOLDER/TvWarden2")"
wait_line ready
expect "Tolvane2 service is run" -start
service="$(tvm service status "$name" | head -1 | cut -f5)"
wait_line probe
expect "Tolvane2 service is stopped" -stop
[ "$(wc -l <"$starts")" = 1 ] || fail "TvWarden2 was started $(wc -l <"$starts") times"
[ "$(state)" = STOPPED ] || fail "the service ended in $(state)"
[ "$(exit_code "$service")" = 0 ] || fail "the service did not end with 0"
# The stop ends the machine's first TvWarden2: the one that answered.
within 60 "! running $warden" || fail "the stop left TvWarden2 running"
echo PASS
