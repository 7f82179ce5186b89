#!/usr/bin/env bash
# The suite's remote token session against a client-side peer written from the wire format
# alone (independent_peer.py, Python `cryptography`): appLogin and every key command.
set -euo pipefail
tvmachine="$1"
driver="$2"
here="$(cd "$(dirname "$0")" && pwd)"

. "$here/../support/loopback_octet.sh"
export TV_MACHINE="$(mktemp -d /tmp/tvm.XXXXXX)"
peer_pid=""
cleanup() {
  [ -n "$peer_pid" ] && kill "$peer_pid" 2>/dev/null || true
  rm -rf "$TV_MACHINE"
}
trap cleanup EXIT

"$tvmachine" create --loopback "$octet" >/dev/null
"$tvmachine" user add alice >/dev/null
"$tvmachine" session add 2 --rdp --user alice >/dev/null

python3 "$here/independent_peer.py" 2 305419896 > "$TV_MACHINE/peer.log" 2>&1 &
peer_pid=$!
for _ in $(seq 50); do
  grep -q listening "$TV_MACHINE/peer.log" 2>/dev/null && break
  sleep 0.1
done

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
wait "$peer_pid"
peer_pid=""
echo "independent peer: all exchanges agree"
