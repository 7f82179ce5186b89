#!/bin/sh
# keyfill's typing pace on a simulated machine: a Data slot of 180 letters and digits read with
# its PIN and typed; prints the time from the first to the last key event of the text and the
# characters per second (25 ms after each key down and up: about 20 a second, plus the
# machine's own cost per event).
# usage: bench/keyfill_typing_bench.sh [BUILD_DIR]   (default build/bench)
set -eu
build="${1:-build/bench}"
TVMACHINE="$build/tools/tvmachine/tvmachine"
keyfill="$build/keyfill/keyfill"
. "$(dirname "$0")/../tests/support/kit.sh"
machine_new
tvm user add alice
tvm session add 1 --console --user alice
tvm key plug 1001
tvm key provision 1001 credential set
text="$(printf 'abcdefghijklmnopqrstuvwxyz0123456789%.0s' 1 2 3 4 5)"
tvm key provision 1001 slot 1 1357 "$text"
tvm run 1 "$keyfill" >/dev/null
n="$(tvm desktop wait-window --session 1 --class tvkeyfill --timeout 30000 | cut -f1)"
tvm desktop command "$n" 160
within 60 'tvm desktop windows --session 1 | grep -q "${n}.*visible"' || true
tvm desktop set-text "$n" 1003 1357
tvm desktop click "$n" 1
# 6 key events before the text (Shift tap, Shift+NonConvert), 4 per character.
want=$((6 + 4 * ${#text}))
wait_until 120 '[ "$(tvm desktop keys --session 1 | wc -l)" -ge "$want" ]' "keyfill typed fewer than $want key events"
tvm desktop keys --session 1 | awk -F'\t' -v chars="${#text}" '
    NR == 7 { first = $1 } { last = $1 }
    END { ms = last - first; printf "keyfill typing: %d characters in %d ms, %.1f characters/s\n", chars, ms, chars * 1000 / ms }'
