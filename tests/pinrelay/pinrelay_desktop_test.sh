#!/bin/sh
# pinrelay on the simulated desktop, driven through `tvmachine desktop` as a user would: the
# language from its own INI file and the user's UI language, the messages of every failed
# generation in both languages, a code that a verifier accepts, the key-in with its pacing, a
# second instance, Enter and Esc. Runs on the machine of with_machine.sh.
# usage: pinrelay_desktop_test.sh TVMACHINE PINRELAY PYTHON
set -eu
TVMACHINE="$1"
program="$2"
python="$3"
. "$(dirname "$0")/../support/kit.sh"
tab="$(printf '\t')"

# The key's own cipher key is the test's, so the known-answer writer can make its codes.
cipher=0f1e2d3c4b5a69788796a5b4c3d2e1f0
plug_key() {
    tvm key plug 305419896 --cipher "$cipher"
}
plug_key
# The user-interface language of the machine's users: Japanese or German.
set_ui() {
    printf '%s' "$1" >"$TV_MACHINE/machine/ui_language"
}

# The program in a folder of its own, so its own INI file (pinrelay.ini) is the test's.
folder="$TV_MACHINE/programfiles/pinrelay"
mkdir -p "$folder"
cp "$program" "$folder/pinrelay"
set_lang() {
    if [ -z "$1" ]; then
        rm -f "$folder/pinrelay.ini"
    else
        printf '[options]\nlang=%s\n' "$1" >"$folder/pinrelay.ini"
    fi
}

# Starts pinrelay in session $1; sets $pid and $n (its window).
start() {
    pid="$(tvm run "$1" "$folder/pinrelay")"
    n="$(tvm desktop wait-window --session "$1" --class PinRelay --timeout 20000 | cut -f1)"
    [ -n "$n" ] || fail "no PinRelay window in session $1"
    [ "$(tvm desktop class "$n")" = "PinRelay${tab}background=5" ] ||
        fail "class: $(tvm desktop class "$n")"
}
# Esc ends the program with 0.
stop() {
    tvm desktop key "$n" esc
    [ "$(tvm wait --timeout 60000 "$pid")" = "$pid${tab}0" ] || fail "pinrelay did not end with 0 on Esc"
}
title() {
    tvm desktop windows --class PinRelay | awk -F'\t' -v n="$n" '$1 == n { print $8 }'
}
control() {
    tvm desktop controls "$n" | grep "^$1$tab" | cut -f2-
}
text_of() {
    control "$1" | cut -f7
}
# Waits for the next open box of session $1 and checks owner, icon, buttons, caption and text;
# answers it with OK.
expect_box() {
    box="$(tvm desktop wait-box --session "$1" --timeout 20000)" || fail "no message box for '$2'"
    [ "$(echo "$box" | cut -f2-)" = \
        "$1$tab$pid$tab$n${tab}warning${tab}ok${tab}open$tab-${tab}PinRelay$tab$2" ] ||
        fail "message box: $box (expected '$2')"
    tvm desktop answer "$(echo "$box" | cut -f1)" ok
}
# The code field, with the escaped line feed as the program writes it.
code() {
    text_of 1003
}

english="PinRelay${tab}Generate${tab}Key-in"
japanese="PinRelay${tab}生成${tab}送出(5秒後）"

# Language: lang of the own INI file, its first three letters in any case, else the UI's.
for row in "jpn:$japanese:$japanese" "JPNx:$japanese:$japanese" "ENG:$english:$english" \
    "GER:$english:$english" "xyz:$japanese:$english" ":$japanese:$english"; do
    lang="${row%%:*}"
    rest="${row#*:}"
    set_lang "$lang"
    for ui in 0411 0407; do
        if [ "$ui" = 0411 ]; then expected="${rest%%:*}"; else expected="${rest#*:}"; fi
        set_ui "$ui"
        start 1
        # The window is listed from its template on; WM_INITDIALOG sets the texts.
        within 60 'got="$(title)$tab$(text_of 1)$tab$(text_of 1008)"; [ "$got" = "$expected" ]' || fail "lang '$lang' with UI language $ui: $got"
        stop
    done
done

# The template: PIN field for digits only and masked, read-only code field, default button.
set_lang ENG
start 1
[ "$(control 1006)" = "edit${tab}enabled${tab}visible${tab}-${tab}password,number${tab}-1${tab}" ] ||
    fail "PIN field: $(control 1006)"
[ "$(control 1003 | cut -f1,5)" = "edit${tab}readonly" ] || fail "code field: $(control 1003)"
[ "$(control 1 | cut -f1)" = defbutton ] || fail "generate button: $(control 1)"
tvm desktop set-text "$n" 1006 12a 2>/dev/null && fail "the PIN field took a letter"

# Key-in before any code: after the 5 s wait only Enter goes out. The first key is seen no
# sooner than 5000 ms after the click was sent.
clicked="$(date +%s%3N)"
tvm desktop click "$n" 1008
keys_of() {
    tvm desktop keys --session 1 | awk -F'\t' -v p="$pid" '$3 == p { print $4 " " $6 }' |
        tr '\n' ' '
}
key_count() { tvm desktop keys --session 1 | awk -F'\t' -v p="$pid" '$3 == p' | wc -l; }
wait_keys() {
    within 60 "[ \"\$(key_count)\" -ge $1 ]" || fail "fewer than $1 key events: $(keys_of)"
}
wait_keys 1
first_key="$(date +%s%3N)"
[ $((first_key - clicked)) -ge 5000 ] || fail "first key $((first_key - clicked)) ms after the click"
wait_keys 2
[ "$(keys_of)" = "0x0D down 0x0D up " ] || fail "key-in without a code: $(keys_of)"
stop

# A code: Enter in the PIN field generates it; it is the known-answer writer's code of the PIN
# for a second of the generation, on this key with the machine's settings.
start 1
tvm desktop set-text "$n" 1006 0123456789
before="$(date +%s)"
tvm desktop key "$n" enter
within 60 '[ -n "$(code)" ]' || true
after="$(date +%s)"
first_code="$(code)"
case "$first_code" in
*-*\\n) ;;
*) fail "code text: '$first_code'" ;;
esac
"$python" "$(dirname "$0")/pin_code_vectors.py" --verify 123456789 "$before" "$after" \
    "$first_code" 305419896 "$cipher" "$(tvm setting get PinRelayHostWord0)" \
    "$(tvm setting get PinRelayHostWord1)" "$(tvm setting get KeyAccessCode)" >/dev/null ||
    fail "$first_code is not the code of the PIN between $before and $after"

# Key-in after a code: digits, keypad minus, digits, line feed, Enter, each down 25 ms up
# 25 ms, read from the recorded offsets.
tvm desktop click "$n" 1008
digits="${first_code%\\n}"
expected=""
for c in $(echo "$digits" | sed 's/./& /g'); do
    case "$c" in
    -) vk=0x6D ;;
    *) vk="0x3$c" ;;
    esac
    expected="$expected$vk down $vk up "
done
expected="${expected}0x0A down 0x0A up 0x0D down 0x0D up "
count=$(($(echo "$expected" | wc -w) / 2))
wait_keys "$count"
[ "$(keys_of)" = "$expected" ] || fail "key-in: $(keys_of), expected $expected"
tvm desktop keys --session 1 | awk -F'\t' -v p="$pid" '$3 == p { print $1 }' |
    awk 'NR > 1 && $1 - last < 25 { bad = 1 } { last = $1 } END { exit bad }' ||
    fail "key events closer than 25 ms: $(tvm desktop keys --session 1)"
[ "$(tvm desktop keys --session 1 | awk -F'\t' -v p="$pid" '$3 == p && $4 == "0x6D" { print $5 }' |
    sort -u)" = 0x4A ] || fail "keypad minus without its scan code"

# A second instance in the same session ends at once and shows nothing; in another session
# pinrelay runs.
boxes_before="$(tvm desktop boxes | wc -l)"
second="$(tvm run 1 "$folder/pinrelay")"
[ "$(tvm wait --timeout 60000 "$second")" = "$second${tab}0" ] || fail "second instance did not end with 0"
[ "$(tvm desktop windows --session 1 --class PinRelay | wc -l)" = 1 ] || fail "second window"
[ "$(tvm desktop boxes | wc -l)" = "$boxes_before" ] || fail "second instance showed a box"
first_pid="$pid"
first_n="$n"
start 2
stop
pid="$first_pid"
n="$first_n"

# Failed generations keep the code field and show their message, in both languages.
check_messages() {
    session="$1"
    set_lang "$2"
    start "$session"
    tvm desktop key "$n" enter
    expect_box "$session" "$3"
    # The focus comes back once the box has returned.
    within 60 '[ "$(control 1006 | cut -f4)" = focus ]' || fail "no focus in the PIN field after '$3'"
    tvm desktop set-text "$n" 1006 42
    tvm desktop click "$n" 1
    within 60 '[ -n "$(code)" ]' || true
    good="$(code)"
    tvm setting set PinRelayHostWord0 none
    tvm desktop click "$n" 1
    expect_box "$session" "$4"
    [ "$(code)" = "$good" ] || fail "code field changed by a failed generation"
    tvm setting set PinRelayHostWord0 2471865493
    tvm key unplug 305419896
    tvm desktop click "$n" 1
    expect_box "$session" "$5"
    plug_key
    [ "$(code)" = "$good" ] || fail "code field changed by a failed generation"
    stop
}
stop
check_messages 1 ENG "Enter PIN" "Error in genrerating PIN" "Connect a USB key"
check_messages 2 JPN "PINを入力してください" "PIN生成エラー" "USBキーを接続してください"

# The close box ends it too.
start 1
tvm desktop close "$n"
[ "$(tvm wait --timeout 60000 "$pid")" = "$pid${tab}0" ] || fail "pinrelay did not end with 0 on the close box"
echo "pinrelay desktop test passed"
