#!/usr/bin/env bash
# The liveness responder and the key-event reader against an outside program that knows only
# the contracts: "pong" comes back, and the reader calls its owner exactly once.
set -euo pipefail
tvmachine="$1"
driver="$2"
here="$(cd "$(dirname "$0")" && pwd)"

. "$here/../support/loopback_octet.sh"
export TV_MACHINE="$(mktemp -d /tmp/tvm.XXXXXX)"
driver_pid=""
cleanup() {
  [ -n "$driver_pid" ] && kill "$driver_pid" 2>/dev/null || true
  rm -rf "$TV_MACHINE"
}
trap cleanup EXIT

"$tvmachine" create --loopback "$octet" >/dev/null
"$tvmachine" user add bob >/dev/null
"$tvmachine" session add 3 --console --user bob >/dev/null

TV_SESSION=3 "$driver" > "$TV_MACHINE/driver.log" 2>&1 &
driver_pid=$!
for _ in $(seq 50); do
  grep -q ready "$TV_MACHINE/driver.log" 2>/dev/null && break
  sleep 0.1
done

python3 "$here/outside_contracts.py" 3
wait "$driver_pid"
driver_pid=""
cat "$TV_MACHINE/driver.log"
[ "$(grep -c '^owner refresh$' "$TV_MACHINE/driver.log")" -eq 1 ]
[ "$(grep -c '^owner decision ' "$TV_MACHINE/driver.log")" -eq 1 ]
echo "outside contracts: pong and exactly one owner call"
