#!/bin/sh
# keyfill in a remote-desktop session with the key at the client: TvSignal2 probed and started
# from the product folder when it is silent (at start-up and again by the button), keyfill in
# the console session beside it, each command a fresh appLogin with the client-side
# peer, Data1 typed, a wrong PIN counted on the client's key; then TargetLocalKey on. Runs on the machine of
# with_machine.sh (remote-desktop session 2).
# usage: keyfill_remote_test.sh TVMACHINE KEYFILL CLIENTPEER
set -eu
TVMACHINE="$1"
keyfill="$2"
clientpeer="$3"
. "$(dirname "$0")/../support/kit.sh"
tab="$(printf '\t')"

# A TvSignal2 that answers the probe on its session's port, in the product folder.
folder="$TV_MACHINE/programfiles/Vonel/Tolvane2"
mkdir -p "$folder"
cat >"$folder/TvSignal2.exe" <<'PY'
#!/usr/bin/env python3
import os, socket
octet = open(os.environ["TV_MACHINE"] + "/machine/loopback").read().strip()
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.77.%s.1" % octet, 53777 + int(os.environ["TV_SESSION"])))
while True:
    data, sender = s.recvfrom(512)
    s.sendto(b"pong" if data[:4].lower() == b"ping" else data, sender)
PY
chmod +x "$folder/TvSignal2.exe"
# A job's last key VK up, then the output button enabled again (a poll for the disabled button
# between them could come after a quick job's end).
wait_job_end() {
    wait_until 60 '[ "$(tvm desktop keys --session 2 | tail -1 | cut -f4,6)" = "'"$1"'${tab}up" ]'
    wait_until 60 '[ "$(tvm desktop controls "$n" | grep "^1$tab" | cut -f3)" = enabled ]'
}

background /dev/null "$clientpeer" --session 2
wait_until 60 "[ -e '$TV_MACHINE/clientpeer/2' ]"
tvm client plug 2 4242
tvm client provision 2 4242 credential set
tvm client provision 2 4242 slot 1 2580 "$(printf 'r2\015')"

pid="$(tvm run 2 "$keyfill")"
n="$(tvm desktop wait-window --session 2 --class tvkeyfill --timeout 60000 | cut -f1)"
# The first probe waits 5.5 s for an answer before the start.
wait_until 60 'tvm ps | grep -q "${tab}2${tab}TvSignal2.exe${tab}"'
wait_until 60 '[ "$(tvm desktop items "$n" 1004 | wc -l)" = 8 ]'
[ "$(tvm ps | grep -c TvSignal2.exe)" = 1 ] || fail "TvSignal2 started twice"

# The instance mutex lives in the session's namespace: keyfill runs in the console session too.
local_pid="$(tvm run 1 "$keyfill")"
tvm desktop wait-window --session 1 --class tvkeyfill --timeout 60000 >/dev/null ||
    fail "no panel in session 1: $(tvm desktop boxes --session 1)"
m="$(tvm desktop windows --session 1 | cut -f1)"
tvm desktop command "$m" 105
[ "$(tvm wait --timeout 60000 "$local_pid" | cut -f2)" = 0 ] || fail "exit code in session 1"
tvm desktop boxes --session 1 | grep -q . && fail "a box in session 1: $(tvm desktop boxes --session 1)"

# Every command first makes sure TvSignal2 answers: ended, it is started again by the button.
tvm kill "$(tvm ps | grep TvSignal2.exe | cut -f1)" >/dev/null

tvm desktop command "$n" 160
wait_until 60 'tvm desktop windows --session 2 | grep -q "^$n${tab}.*${tab}visible${tab}"'
tvm desktop set-text "$n" 1003 1111
tvm desktop click "$n" 1
box="$(tvm desktop wait-box --session 2 --timeout 60000)" || fail "no box for the wrong PIN"
[ "$(echo "$box" | cut -f10)" = "データ読み込みエラー" ] || fail "box: $box"
tvm desktop answer "$(echo "$box" | cut -f1)" ok
[ "$(tvm client counter 2 4242 | cut -f2)" = 1 ] || fail "wrong PIN not counted at the client"
[ "$(tvm ps | grep -c "${tab}2${tab}TvSignal2.exe${tab}")" = 1 ] ||
    fail "TvSignal2 not started again by the button: $(tvm ps)"

tvm desktop set-text "$n" 1003 2580
tvm desktop click "$n" 1
wait_job_end 0x0D
keys="$(tvm desktop keys --session 2 | cut -f4,6 | tr '\t\n' ': ')"
case "$keys" in
*"0x52:down 0x52:up 0x32:down 0x32:up 0x0D:down 0x0D:up ") ;;
*) fail "keys: $keys" ;;
esac
[ "$(tvm client counter 2 4242 | cut -f2)" = 0 ] || fail "the right PIN did not reset the counter"
[ "$(tvm ps | grep -c TvSignal2.exe)" = 1 ] || fail "TvSignal2 started again"

tvm desktop command "$n" 105
[ "$(tvm wait --timeout 60000 "$pid" | cut -f2)" = 0 ] || fail "exit code"

# TargetLocalKey (any letter case of "enabled") in the INI beside the program: this machine's
# keys, even in a remote-desktop session, and no TvSignal2 probe or start.
tvm kill "$(tvm ps | grep TvSignal2.exe | cut -f1)" >/dev/null
mkdir "$TV_MACHINE/bin"
cp "$keyfill" "$TV_MACHINE/bin/keyfill"
printf '[Options]\nTargetLocalKey=EnAbled\n' >"$TV_MACHINE/bin/keyfill.ini"
tvm key plug 5151
tvm key provision 5151 credential set
tvm key provision 5151 slot 1 2580 local
pid="$(tvm run 2 "$TV_MACHINE/bin/keyfill")"
n="$(tvm desktop wait-window --session 2 --class tvkeyfill --timeout 60000 | cut -f1)"
wait_until 60 '[ "$(tvm desktop items "$n" 1004 | wc -l)" = 8 ]'
tvm desktop command "$n" 160
wait_until 60 'tvm desktop windows --session 2 | grep -q "^$n${tab}.*${tab}visible${tab}"'
tvm desktop set-text "$n" 1003 2580
tvm desktop click "$n" 1
wait_job_end 0x4C
keys="$(tvm desktop keys --session 2 | cut -f4,6 | tr '\t\n' ': ')"
case "$keys" in
*"0x4C:down 0x4C:up 0x4F:down 0x4F:up 0x43:down 0x43:up 0x41:down 0x41:up 0x4C:down 0x4C:up ") ;;
*) fail "local key's text not typed: $keys" ;;
esac
tvm ps | grep -q TvSignal2.exe && fail "TvSignal2 started with TargetLocalKey on"
tvm desktop command "$n" 105
[ "$(tvm wait --timeout 60000 "$pid" | cut -f2)" = 0 ] || fail "exit code with TargetLocalKey"
echo PASS
