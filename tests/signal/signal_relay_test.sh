#!/bin/sh
# TvSignal2 relaying the client-side peer's notices in remote-desktop session 2: "connected" and
# "disconnected" reach every mailslot of the session once, malformed or foreign notices reach
# none, the logon key pulled at the client locks the session through TvWarden2 (also after an
# empty channel message), "RDTDisconnected" ends the key-dependent programs in order with
# taskkill's own switches and then TvSignal2, and the channel is the one named for the Windows
# version (the peer offers only the names of the machine's version).
# usage: signal_relay_test.sh TVMACHINE SIGNAL CLIENTPEER READER WARDEN
TVMACHINE="$1"
SIGNAL="$2"
CLIENTPEER="$3"
READER="$4"
WARDEN="$5"
. "$(dirname "$0")/signal_test_lib.sh"

start_peer 2
reader="$(start_reader 2 0 1 2 3 4)"
signal="$(start_signal 2)"
each() { printf '0 %s\n1 %s\n2 %s\n3 %s\n4 %s\n' "$1" "$1" "$1" "$1" "$1"; }

# One message per mailslot for each key change, with the right code.
tvm client plug 2 777
wait_until 60 "[ \"\$(taken $reader)\" = \"\$(each connected)\" ]"
tvm client unplug 2 777
wait_until 60 "[ \"\$(taken $reader)\" = \"\$( (each connected; each disconnected) | sort)\" ]"

# Notices that say nothing: a letter's case, a word cut short, an empty plaintext, another key,
# length fields that lie either way. Then words followed by more bytes, which count.
notice 2 Connected
notice 2 RDTDisconnecte
notice 2 ""
notice 2 connected --wrong-key
notice 2 connected --length 1000
notice 2 connected --length -16
notice 2 'connectedXYZ'
notice 2 'connected\0'
expected="$( (each connected; each disconnected; each connected; each connected) | sort)"
wait_until 60 "[ \"\$(taken $reader)\" = \"\$expected\" ]"
log="$TV_MACHINE/logs/$signal"
[ "$(grep -c '^detectToken notice length error$' "$log")" = 2 ] || fail "lying lengths not traced"
[ "$(grep -c '^detectToken fSucc TRUE$' "$log")" = 10 ] || fail "not every notice read"
! grep -qi "$(tvm setting get NoticeChannelKey)" "$log" || fail "the notice key was printed"
running "$signal" || fail "a bad notice ended the relay"

# The logon key pulled at the client locks the session through TvWarden2 at once (its own
# poll is a minute away), also after an empty channel message, which is too short for a notice.
tvm kill "$reader" >/dev/null
bind_session 2 2147483647 2
tvm client plug 2 2147483647
warden="$(TV_WARDEN_TIMINGS="first=60000,next=60000,probe=1000" start_warden 2)"
wait_until 60 "[ -e '$TV_MACHINE/mailslots/2/tvwarden2_vonel/000000002' ]"
wait_until 60 "ls '$TV_MACHINE/notices/2' | grep -q '^$warden-'"
notice 2 "" --unsealed
tvm client unplug 2 2147483647
wait_until 60 "[ -n \"\$(actions)\" ]"
[ "$(exit_code "$warden")" = 0 ] || fail "key pulled: TvWarden2's exit code"
[ "$(grep -c '^detectToken notice length error$' "$log")" = 3 ] ||
    fail "the empty message was not dropped as too short"
[ "$(actions)" = "lock lock lock lock lock " ] || fail "key pulled: actions $(actions)"
[ "$(exit_code "$signal")" = 0 ] || fail "the lock did not end TvSignal2"
tvm session unlock 2 >/dev/null

# The remote connection ends: bob's key-dependent programs go in the order given, alice's stay;
# then TvSignal2 ends and reads nothing more.
mkdir -p "$TV_MACHINE/bin"
for image in quillet.exe dialset.exe TvWarden2.exe; do
    printf '#!/bin/sh\nexec sleep 60\n' >"$TV_MACHINE/bin/$image"
    chmod +x "$TV_MACHINE/bin/$image"
done
others="$(tvm run 1 "$TV_MACHINE/bin/quillet.exe")"
for image in TvWarden2.exe dialset.exe quillet.exe; do
    tvm run 2 "$TV_MACHINE/bin/$image" >/dev/null
done
# taskkill.exe records its arguments, one bracketed word each, before it does its work.
taskkill="$TV_MACHINE/system/taskkill.exe"
rm "$taskkill"
printf '#!/bin/sh\nfor word; do printf "[%%s]" "$word"; done >>"%s"\necho >>"%s"\nexec "%s" taskkill "$@"\n' \
    "$TV_MACHINE/taskkill.args" "$TV_MACHINE/taskkill.args" "$TVMACHINE" >"$taskkill"
chmod 755 "$taskkill"
reader="$(start_reader 2 4)"
signal="$(start_signal 2)"
log="$TV_MACHINE/logs/$signal"
notice 2 RDTDisconnected
notice 2 connected
[ "$(exit_code "$signal")" = 0 ] || fail "RDTDisconnected: exit code"
ended="$(grep -o '^SUCCESS: The process "[^"]*"' "$log" | cut -d'"' -f2 | tr '\n' ' ')"
[ "$ended" = "quillet.exe dialset.exe TvWarden2.exe " ] || fail "ended in this order: $ended"
[ "$(tr '\n' ' ' <"$TV_MACHINE/taskkill.args")" = \
    "[/F][/IM:quillet.exe] [/F][/IM:dialset.exe] [/F][/IM:tvwarden2.exe] " ] ||
    fail "taskkill's command lines: $(cat "$TV_MACHINE/taskkill.args")"
[ "$(tvm ps | cut -f2,3 | tr '\t' ' ' | grep -v mailslot_reader)" = "1 quillet.exe" ] ||
    fail "left running: $(tvm ps)"
running "$others" || fail "another user's program was ended"
[ "$(grep -c '^detectToken fSucc TRUE$' "$log")" = 1 ] || fail "a notice after the end was read"
[ -z "$(taken "$reader")" ] || fail "a notice after the end was relayed"

# A peer of the machine's version offers only that version's names: "Tolvane2Evt" from
# Windows 8 (6.2) on, "tolvnEv" before, whose reads carry no header. TvSignal2 opens the one
# offered at its first attempt and relays through it.
relays_on() { # VERSION SERIAL NAMES-OFFERED
    printf '%s' "$1" >"$TV_MACHINE/machine/windows_version"
    kill "$peer_pid"
    wait_ended "$peer_pid" "the client-side peer (after its kill)" || true
    start_peer 2
    [ "$(ls "$TV_MACHINE/channels/2" | tr '\n' ' ')" = "$3" ] ||
        fail "Windows $1: the peer offers $(ls "$TV_MACHINE/channels/2")"
    reader="$(start_reader 2 4)"
    signal="$(start_signal 2)"
    tvm client plug 2 "$2"
    wait_until 60 "[ \"\$(taken $reader)\" = '4 connected' ]"
    ! grep -q 'Open Error' "$TV_MACHINE/logs/$signal" || fail "Windows $1: the channel did not open at once"
    tvm kill "$signal" >/dev/null
    tvm kill "$reader" >/dev/null
}
tvm kill "$reader" >/dev/null
relays_on 6.1 555 "tolvn32 tolvnEv "
relays_on 6.2 556 "Tolvane2 Tolvane2Evt "
printf '10.0' >"$TV_MACHINE/machine/windows_version"

# The peer's own end of the connection sends the same notice.
tvm run 2 "$TV_MACHINE/bin/dialset.exe" >/dev/null
signal="$(start_signal 2)"
tvm client end 2
[ "$(exit_code "$signal")" = 0 ] || fail "client end: exit code"
[ -z "$(tvm ps | grep "${tab}2${tab}dialset.exe")" ] || fail "client end: dialset.exe runs on"
echo "PASS"
