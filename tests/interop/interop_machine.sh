# Sourced by the interop tests: a fresh simulated machine with its own loopback address, and
# `start_background LOG READY COMMAND...`, which runs a program beside the test until LOG holds
# the word READY; the machine and that program go when the test ends.
. "$here/../support/loopback_octet.sh"
export TV_MACHINE="$(mktemp -d /tmp/tvm.XXXXXX)"
background_pid=""
cleanup() {
  [ -n "$background_pid" ] && kill "$background_pid" 2>/dev/null || true
  rm -rf "$TV_MACHINE"
}
trap cleanup EXIT
"$tvmachine" create --loopback "$octet" >/dev/null

start_background() {
  local log="$1" ready="$2"
  shift 2
  "$@" > "$log" 2>&1 &
  background_pid=$!
  for _ in $(seq 50); do
    grep -q "$ready" "$log" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "$* did not get ready:" >&2
  cat "$log" >&2
  return 1
}

# Waits for the background program's own end.
wait_background() {
  wait "$background_pid"
  background_pid=""
}
