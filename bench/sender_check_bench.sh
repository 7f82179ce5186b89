#!/bin/sh
# The logon service's intake and its LocalSystem sender check on a simulated machine:
#   0. the intake's rate: datagrams answered per second (echoes, which need no sender check);
#   1. the cost of one check, for a sender outside the machine and for a LocalSystem one;
#   2. a flood of well-formed logon records at 10,000 per second from a sender that is not
#      LocalSystem, while the logon component (LocalSystem) asks "req5" every 50 ms: how many
#      of its queries the service still answers (all of them is the goal).
# usage: bench/sender_check_bench.sh [BUILD_DIR [SECONDS]]   (default build/bench, 5 s)
set -eu
build="${1:-build/bench}"
seconds="${2:-5}"
TVMACHINE="$build/tools/tvmachine/tvmachine"
service="$build/service/tolvane2_service"
stub="$build/tools/logonstub/logonstub"
cost="$build/bench/sender_check_cost"
. "$(dirname "$0")/../tests/support/kit.sh"
machine_new
tvm user add alice --admin
tvm session add 1 --console --user alice
tvm wait --timeout 60000 "$(tvm run --system 0 "$service" -install)" >/dev/null
# The logon component's query; prints its answer line.
req5() {
    out="$(mktemp "$TV_MACHINE/req5.XXXX")"
    pid="$(tvm run --system --log "$out" 0 "$stub" req5 1)"
    tvm wait --timeout 60000 "$pid" >/dev/null
    cat "$out"
}
wait_until 60 '[ "$(req5)" = "answer	admn" ]' "the installed service did not answer req5"

echo "== the intake's rate: echo datagrams, 64 in flight, for 3 s"
python3 - "$(cat "$TV_MACHINE/machine/loopback")" <<'PY'
import socket, sys, time
address = ("127.77.%s.1" % sys.argv[1], 57987)
with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as client:
    client.settimeout(1.0)
    answered = 0
    for _ in range(64):
        client.sendto(b"echo", address)
    start = time.monotonic()
    while time.monotonic() - start < 3:
        try:
            client.recv(64)
        except socket.timeout:
            client.sendto(b"echo", address)
            continue
        answered += 1
        client.sendto(b"echo", address)
    elapsed = time.monotonic() - start
print("%d datagrams answered in %.1f s: %.0f per second" % (answered, elapsed, answered / elapsed))
PY

echo "== the cost of one sender check ($(ls /proc | grep -c '^[0-9]') processes on this host)"
printf 'outside the machine: '
"$cost" 2000
printf 'LocalSystem:         '
log="$TV_MACHINE/cost.log"
pid="$(tvm run --system --log "$log" 0 "$cost" 2000)"
tvm wait --timeout 120000 "$pid" >/dev/null
cat "$log"

echo "== $seconds s of well-formed records at 10,000/s from a sender outside the machine"
cat >"$TV_MACHINE/flood.py" <<'PY'
import socket, struct, sys, time
address = ("127.77.%s.1" % sys.argv[1], 57987)
seconds = float(sys.argv[2])
def text(value):
    return struct.pack("<i", len(value)) + value
record = (b"ping" + text(b"12345") + struct.pack("<h", 1) +
          text(b"S-1-5-21-1-2-3-1001") + text(b"VONEL"))
sent = 0
start = time.monotonic()
with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as flood:
    while time.monotonic() - start < seconds:
        # 100 records every 10 ms.
        due = start + (sent // 100 + 1) * 0.01
        for _ in range(100):
            flood.sendto(record, address)
        sent += 100
        pause = due - time.monotonic()
        if pause > 0:
            time.sleep(pause)
elapsed = time.monotonic() - start
print("%d records in %.1f s: %.0f per second" % (sent, elapsed, sent / elapsed))
PY
background "$TV_MACHINE/flood.log" python3 "$TV_MACHINE/flood.py" "$octet" "$seconds"
flood=$background_pid
asked=0
answered=0
deadline=$(($(date +%s) + seconds + 60))
while kill -0 "$flood" 2>/dev/null; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "the flood of $seconds s had not ended after $((seconds + 60)) s"
    asked=$((asked + 1))
    [ "$(req5)" = "answer	admn" ] && answered=$((answered + 1))
    sleep 0.05
done
wait_ended "$flood" "the flood" || true
cat "$TV_MACHINE/flood.log"
echo "req5 from LocalSystem during the flood: $answered of $asked answered"
