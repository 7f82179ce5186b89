#!/bin/sh
# Each program's instance mutex by its exact name, in its session: while another process of the
# session holds a mutex of that name, the program is a second instance and ends at once with 0
# (keyfill after its box); once that process has gone, the program runs. The names:
# TvWarden2 "vonel.tvwarden2", TvSignal2 "tvsignal2", keyfill "keyfill", pinrelay
# "vonel.pinrelay", logsetup (its dialog) "vonel.tolvane2EvtProv". The logon service has none:
# its watchdog and job mutexes are unnamed.
# usage: instance_mutex_names_test.sh TVMACHINE HOLDER WARDEN SIGNAL KEYFILL PINRELAY LOGSETUP
TVMACHINE="$1"
HOLDER="$2"
WARDEN="$3"
SIGNAL="$4"
KEYFILL="$5"
PINRELAY="$6"
LOGSETUP="$7"
. "$(dirname "$0")/../warden/warden_test_lib.sh"
export TV_SIGNAL_TIMINGS="cycle=200,responder=100,openpause=50"

# Holds NAME in SESSION until release; sets holder to the holding process.
hold() { # SESSION NAME
    ready="$TV_MACHINE/held.$1.$2"
    holder="$(tvm run "$1" "$HOLDER" "$2" 600000 "$ready")"
    wait_until 60 "[ -e '$ready' ]"
}
release() {
    tvm kill "$holder" >/dev/null
}
# PROGRAM as a second instance: ended within 10 s with 0.
ends_at_once() { # PID PROGRAM
    within 10 "! running $1" || fail "$2 with its mutex held did not end at once"
    [ "$(exit_code "$1")" = 0 ] || fail "$2 as a second instance: exit code $(exit_code "$1")"
}
window_of() { # SESSION CLASS: the window's number once it shows
    tvm desktop wait-window --session "$1" --class "$2" --timeout 20000 | cut -f1
}

# TvWarden2 in console session 1, with its logon key present, so that it watches when it runs.
bind_session 1 123456 3
tvm key plug 123456
hold 1 vonel.tvwarden2
ends_at_once "$(start_warden 1)" TvWarden2
release
pid="$(start_warden 1)"
wait_watching "$pid" 1
tvm kill "$pid" >/dev/null

# TvSignal2 in remote-desktop session 2 (no client channel: it runs on all the same).
hold 2 tvsignal2
ends_at_once "$(tvm run 2 "$SIGNAL")" TvSignal2
release
pid="$(tvm run 2 "$SIGNAL")"
wait_until 60 "ls '$TV_MACHINE/notices/2' 2>/dev/null | grep -q '^$pid-'"
tvm kill "$pid" >/dev/null

# pinrelay and logsetup's dialog end without a window.
for program in "pinrelay vonel.pinrelay PinRelay $PINRELAY" \
    "logsetup vonel.tolvane2EvtProv TOLVANE2LOGSETUP $LOGSETUP"; do
    set -- $program
    hold 1 "$2"
    ends_at_once "$(tvm run 1 "$4")" "$1"
    [ -z "$(tvm desktop windows --session 1)" ] || fail "$1: a window: $(tvm desktop windows --session 1)"
    release
    pid="$(tvm run 1 "$4")"
    [ -n "$(window_of 1 "$3")" ] || fail "$1 without the mutex held shows no window"
    tvm kill "$pid" >/dev/null
done

# keyfill says that another instance runs, then ends. (A console session: no TvSignal2 to start.)
hold 1 keyfill
pid="$(tvm run 1 "$KEYFILL")"
box="$(tvm desktop wait-box --session 1 --timeout 20000)" || fail "keyfill: no box"
[ "$(echo "$box" | cut -f3,10)" = "$pid${tab}Another instance already running" ] ||
    fail "keyfill: box $box"
tvm desktop answer "$(echo "$box" | cut -f1)" ok >/dev/null
ends_at_once "$pid" keyfill
release
pid="$(tvm run 1 "$KEYFILL")"
[ -n "$(window_of 1 tvkeyfill)" ] || fail "keyfill without the mutex held shows no window"
tvm kill "$pid" >/dev/null
echo "PASS"
