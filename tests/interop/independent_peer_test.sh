#!/usr/bin/env bash
# The suite's remote token session against a client-side peer written from the wire format
# alone (independent_peer.py, Python `cryptography`): appLogin and every key command.
set -euo pipefail
TVMACHINE="$1"
driver="$2"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../support/kit.sh"
on_fail() { cat "$TV_MACHINE/peer.log"; }
machine_new
tvm user add alice >/dev/null
tvm session add 2 --rdp --user alice >/dev/null

background "$TV_MACHINE/peer.log" python3 "$here/independent_peer.py" 2 305419896
peer=$background_pid
wait_until 60 "grep -q listening '$TV_MACHINE/peer.log'" "the independent peer did not get ready"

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
[ "$out" = "$expected" ] || fail "unexpected results; peer log:"
wait_ended "$peer" "the independent peer"
echo "independent peer: all exchanges agree"
