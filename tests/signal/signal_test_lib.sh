# Shared by the TvSignal2 integration tests: the TvWarden2 tests' machine (console session 1 of
# alice, remote-desktop session 2 of bob) and helpers for the relay. Sourced with TVMACHINE,
# SIGNAL, CLIENTPEER, READER and WARDEN set.
. "$(dirname "$0")/../warden/warden_test_lib.sh"
# Short read cycles and responder waits, so that each end takes little time.
export TV_SIGNAL_TIMINGS="cycle=200,responder=100"

# The plaintext as hexadecimal bytes (printf escapes allowed, "\0" for a zero byte).
hex() { printf "$1" | od -An -v -tx1 | tr -d ' \n'; }
notice() { # SESSION TEXT [tvmachine options]
    session="$1" text="$2"
    shift 2
    tvm client notice "$session" "$(hex "$text")" "$@"
}
start_peer() { # SESSION
    background /dev/null "$CLIENTPEER" --session "$1"
    peer_pid=$background_pid
    wait_until 60 "[ -e '$TV_MACHINE/clientpeer/$1' ]"
}
# TvSignal2 in SESSION, once it listens for session notices (after its channel open).
start_signal() { # SESSION
    signal_pid="$(tvm run "$1" "$SIGNAL")"
    wait_until 60 "ls '$TV_MACHINE/notices/$1' 2>/dev/null | grep -q '^$signal_pid-'"
    echo "$signal_pid"
}
# The mailslot reader of SESSION on the given entries, once they exist.
start_reader() { # SESSION ENTRY...
    session="$1"
    shift
    reader_pid="$(tvm run "$session" "$READER" "$@")"
    wait_until 60 "grep -qx ready '$TV_MACHINE/logs/$reader_pid'"
    echo "$reader_pid"
}
# Messages the reader took: "ENTRY WORD" lines.
taken() { grep -v '^ready$' "$TV_MACHINE/logs/$1" | tr '\t' ' ' | sort; }
