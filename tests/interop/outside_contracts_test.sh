#!/usr/bin/env bash
# The liveness responder and the key-event reader against an outside program that knows only
# the contracts: "pong" comes back, and the reader calls its owner exactly once.
set -euo pipefail
TVMACHINE="$1"
driver="$2"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../support/kit.sh"
on_fail() { cat "$TV_MACHINE/driver.log"; }
machine_new
tvm user add bob >/dev/null
tvm session add 3 --console --user bob >/dev/null

background "$TV_MACHINE/driver.log" env TV_SESSION=3 "$driver"
driver_pid=$background_pid
wait_until 60 "grep -q ready '$TV_MACHINE/driver.log'" "the liveness and key-event driver did not get ready"

python3 "$here/outside_contracts.py" 3
wait_ended "$driver_pid" "the liveness and key-event driver"
cat "$TV_MACHINE/driver.log"
[ "$(grep -c '^owner refresh$' "$TV_MACHINE/driver.log")" -eq 1 ]
[ "$(grep -c '^owner decision ' "$TV_MACHINE/driver.log")" -eq 1 ]
echo "outside contracts: pong and exactly one owner call"
