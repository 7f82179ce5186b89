#!/usr/bin/env bash
# The suite's remote token session against a client-side peer written from the wire format
# alone (independent_peer.py, Python `cryptography`): appLogin and every key command.
set -euo pipefail
tvmachine="$1"
driver="$2"
here="$(cd "$(dirname "$0")" && pwd)"

. "$here/interop_machine.sh"
"$tvmachine" user add alice >/dev/null
"$tvmachine" session add 2 --rdp --user alice >/dev/null

start_background "$TV_MACHINE/peer.log" listening python3 "$here/independent_peer.py" 2 305419896

out="$(TV_SESSION=2 "$driver" | grep '^result ')"
echo "$out"
expected="result appLogin 1
result count 1
result info 1 305419896 0 1
result read 2 1004 1005
result write 2
result reread 2 cafe0001 cafe0002
result decipher 1 ffffffff ffff0000
result release 1"
if [ "$out" != "$expected" ]; then
  echo "unexpected results; peer log:" >&2
  cat "$TV_MACHINE/peer.log" >&2
  exit 1
fi
wait_background
echo "independent peer: all exchanges agree"
