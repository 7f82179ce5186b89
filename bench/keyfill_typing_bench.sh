#!/bin/sh
# keyfill's typing pace on a simulated machine: a Data slot of 180 letters and digits read with
# its PIN and typed; prints the time from the first to the last key event of the text and the
# characters per second (25 ms after each key down and up: about 20 a second, plus the
# machine's own cost per event).
# usage: bench/keyfill_typing_bench.sh [BUILD_DIR]   (default build/bench)
set -eu
build="${1:-build/bench}"
tool="$build/tools/tvmachine/tvmachine"
keyfill="$build/keyfill/keyfill"
. "$(dirname "$0")/bench_machine.sh"
"$tool" user add alice
"$tool" session add 1 --console --user alice
"$tool" key plug 1001
"$tool" key provision 1001 credential set
text="$(printf 'abcdefghijklmnopqrstuvwxyz0123456789%.0s' 1 2 3 4 5)"
"$tool" key provision 1001 slot 1 1357 "$text"
"$tool" run 1 "$keyfill" >/dev/null
n="$("$tool" desktop wait-window --session 1 --class tvkeyfill --timeout 30000 | cut -f1)"
"$tool" desktop command "$n" 160
for _ in $(seq 100); do
    "$tool" desktop windows --session 1 | grep -q "${n}.*visible" && break
    sleep 0.05
done
"$tool" desktop set-text "$n" 1003 1357
"$tool" desktop click "$n" 1
# 6 key events before the text (Shift tap, Shift+NonConvert), 4 per character.
want=$((6 + 4 * ${#text}))
for _ in $(seq 600); do
    [ "$("$tool" desktop keys --session 1 | wc -l)" -ge "$want" ] && break
    sleep 0.1
done
"$tool" desktop keys --session 1 | awk -F'\t' -v chars="${#text}" '
    NR == 7 { first = $1 } { last = $1 }
    END { ms = last - first; printf "keyfill typing: %d characters in %d ms, %.1f characters/s\n", chars, ms, chars * 1000 / ms }'
