#!/bin/bash
# The installed logon service under a flood of well-formed logon records from a user's program
# (not LocalSystem), each naming alice's own session: the logon component's queries, asked
# throughout, are all answered, and no record of the flood binds a session or starts a program.
# Run by service_machine.sh as LocalSystem.
set -eu
. "$(dirname "$0")/../support/kit.sh"
on_fail() {
    cat "$TV_MACHINE/logs/$(tvm service status 'Tolvane2 Service' | head -1 | cut -f5)" 2>/dev/null || true
}
logonui='Software\Microsoft\Windows\CurrentVersion\Authentication\LogonUI'
alice="$(tvm user list | awk -F'\t' '$1 == "alice" { print $3 }')"
# What a logon through the key's tile leaves behind, so that a record taken would bind.
tvm reg set "$logonui\\UserTile" "$alice" "$(tvm setting get LogonComponentClassId)"
# The machine's clock stands still, so the stamp stays fresh however long the flood takes.
tvm clock hold
tvm reg set "$logonui\\SessionData\\1" LogonTime "$(tvm clock)" --qword
run_out() { # AS COMMAND...: runs as LocalSystem ("system") or in session AS, prints its output
    local as="$1" out pid
    shift
    out="$(mktemp "$TV_MACHINE/out.XXXX")"
    if [ "$as" = system ]; then
        pid="$(tvm run --system --log "$out" 0 "$@")"
    else
        pid="$(tvm run --log "$out" "$as" "$@")"
    fi
    tvm wait --timeout 60000 "$pid" >/dev/null || true
    cat "$out"
}
req5() { run_out system "$LOGONSTUB" req5 1; }

[ "$(run_out system "$PRODUCT_FOLDER/tolvane2_service" -install)" = "Tolvane2 service is installed
Tolvane2 service is run" ] || fail "the service did not install"
wait_until 60 '[ "$(req5)" = "answer	admn" ]' "the installed service did not answer req5 within 60 s"

# alice's program sends 200 records a second for 4 seconds, evenly paced: a pace the service
# keeps up with on a loaded machine too, so that a query lost from a full socket buffer shows a
# fault of the service, not a slow machine (its rate is measured in bench/).
flood="$TV_MACHINE/flood.py"
cat >"$flood" <<'PY'
import socket, struct, sys, time
address = (sys.argv[1], 57987)
def text(value):
    return struct.pack("<i", len(value)) + value
record = (b"ping" + text(b"4711") + struct.pack("<h", 1) + text(sys.argv[2].encode()) +
          text(b"VONEL"))
start = time.monotonic()
sent = 0
with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
    while sent < 800:
        s.sendto(record, address)
        sent += 1
        pause = start + sent / 200 - time.monotonic()
        if pause > 0:
            time.sleep(pause)
print("sent", sent)
PY
flood_out="$TV_MACHINE/flood.log"
flood_pid="$(tvm run --log "$flood_out" 1 "$(command -v python3)" "$flood" "$TV_LOOPBACK" "$alice")"
asked=0
answered=0
deadline=$((SECONDS + 120))
while tvm ps | cut -f1 | grep -qx "$flood_pid"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the flood of 4 s had not ended after 120 s"
    asked=$((asked + 1))
    [ "$(req5)" = "answer	admn" ] && answered=$((answered + 1))
    sleep 0.1
done
grep -qx "sent 800" "$flood_out" || fail "the flood did not run: $(cat "$flood_out")"
[ "$asked" -gt 0 ] || fail "no query was asked during the flood"
[ "$answered" = "$asked" ] || fail "$answered of $asked queries answered during the flood"
! tvm reg get "$logonui\\SessionData\\1" TvTokenId >/dev/null 2>&1 ||
    fail "a user's record bound session 1"
! tvm ps | cut -f3 | grep -q TvWarden2 || fail "a user's record started TvWarden2"
[ "$(req5)" = "answer	admn" ] || fail "req5 after the flood"
run_out system "$PRODUCT_FOLDER/tolvane2_service" -stop >/dev/null
run_out system "$PRODUCT_FOLDER/tolvane2_service" -remove >/dev/null
echo "PASS: $answered of $asked queries answered during the flood"
