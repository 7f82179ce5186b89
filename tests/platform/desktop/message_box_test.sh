#!/bin/sh
# Message boxes on the simulated machine, driven through `tvmachine desktop`: the record of each
# box (owner, icon, buttons, caption, text with a line break), answers by name, id and close box,
# refused answers, a box whose program ended, and session filtering.
# Runs on the machine of with_machine.sh (sessions 1 and 2).
# usage: message_box_test.sh TVMACHINE SHOW_MESSAGE_BOX
set -eu
TVMACHINE="$1"
show="$2"
. "$(dirname "$0")/../../support/kit.sh"
tab="$(printf '\t')"

# Starts a box in a session; prints its number once it is shown.
box() {
    session="$1"
    shift
    log="$TV_MACHINE/box.$session.$(date +%s%N)"
    tvm run --quiet --log "$log" "$session" "$show" "$@"
    line="$(tvm desktop wait-box --session "$session" --timeout 20000)" ||
        fail "no box in session $session"
    echo "${line%%"$tab"*} $log"
}
# Waits up to 60 s for the program's answer line in its log.
answer_of() {
    wait_until 60 "[ -s '$1' ]" "no answer in $1"
    cat "$1"
}

# Warning box with an owner and a two-line text (0x30 | MB_OK), answered with its OK.
set -- $(box 1 7 48 PinRelay "Enter PIN
now")
n="$1" log="$2"
line="$(tvm desktop boxes --open)"
pid="$(printf "%s\n" "$line" | cut -f3)"
[ "$line" = "$n${tab}1${tab}$pid${tab}7${tab}warning${tab}ok${tab}open${tab}-${tab}PinRelay${tab}Enter PIN\\nnow" ] ||
    fail "box record: $line"
tvm desktop answer "$n" cancel 2>/dev/null && fail "an OK box took cancel"
tvm desktop answer "$n" 99 2>/dev/null && fail "an OK box took id 99"
tvm desktop answer "$n" ok
[ "$(answer_of "$log")" = "answer 1" ] || fail "OK answer: $(cat "$log")"
[ "$(tvm desktop boxes | cut -f7,8)" = "answered${tab}ok" ] || fail "answered record"
tvm desktop answer "$n" ok 2>/dev/null && fail "an answered box was answered again"

# Yes/No/Cancel question without owner in session 2 (0x23): the close box gives Cancel, and a
# box of session 2 is not one of session 1.
set -- $(box 2 0 35 Question "Go on?")
n="$1" log="$2"
tvm desktop wait-box --session 1 --timeout 100 2>/dev/null && fail "session 1 sees session 2's box"
[ "$(tvm desktop boxes --open | cut -f4-6)" = "0${tab}question${tab}yesnocancel" ] ||
    fail "question record: $(tvm desktop boxes --open)"
tvm desktop answer "$n" close
[ "$(answer_of "$log")" = "answer 2" ] || fail "close of yes/no/cancel: $(cat "$log")"

# Yes/No (0x14, error icon): no close box; answered by id.
set -- $(box 1 0 20 Error "Stop?")
n="$1" log="$2"
tvm desktop answer "$n" close 2>/dev/null && fail "a yes/no box was closed"
tvm desktop answer "$n" 7
[ "$(answer_of "$log")" = "answer 7" ] || fail "no by id: $(cat "$log")"

# A box whose program ended without an answer is gone and takes no answer.
set -- $(box 1 0 64 Info "Bye")
n="$1"
pid="$(tvm desktop boxes --open | cut -f3)"
tvm kill "$pid" >/dev/null
[ "$(tvm desktop boxes | grep "^$n$tab" | cut -f5,7)" = "information${tab}gone" ] ||
    fail "ended program's box: $(tvm desktop boxes)"
tvm desktop answer "$n" ok 2>/dev/null && fail "a gone box took an answer"
tvm desktop answer 999 ok 2>/dev/null && fail "an unknown box took an answer"
echo "message boxes: ok"
