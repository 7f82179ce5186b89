#!/usr/bin/env bash
# The liveness responder and the key-event reader against an outside program that knows only
# the contracts: "pong" comes back, and the reader calls its owner exactly once.
set -euo pipefail
tvmachine="$1"
driver="$2"
here="$(cd "$(dirname "$0")" && pwd)"

. "$here/interop_machine.sh"
"$tvmachine" user add bob >/dev/null
"$tvmachine" session add 3 --console --user bob >/dev/null

start_background "$TV_MACHINE/driver.log" ready env TV_SESSION=3 "$driver"

python3 "$here/outside_contracts.py" 3
wait_background
cat "$TV_MACHINE/driver.log"
[ "$(grep -c '^owner refresh$' "$TV_MACHINE/driver.log")" -eq 1 ]
[ "$(grep -c '^owner decision ' "$TV_MACHINE/driver.log")" -eq 1 ]
echo "outside contracts: pong and exactly one owner call"
