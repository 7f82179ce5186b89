# The shell kit of the test and benchmark scripts, sourced by each (sh or bash):
#   fail MESSAGE...            says FAIL and exits 1; calls the script's `on_fail` first, if any
#   tvm ARGS...                tvmachine ($TVMACHINE)
#   expect_output WANT CMD...  fails unless CMD prints WANT
#   within SECONDS COMMAND...  runs COMMAND (one word: evaluates it) until it succeeds; returns 1
#                              when SECONDS passed first
#   wait_until SECONDS COMMAND [MESSAGE]   evaluates COMMAND so, failing with MESSAGE (or the
#                              command) when SECONDS passed
#   spin_until SECONDS COMMAND [MESSAGE]   the same without a pause (a benchmark's clock)
#   machine_new [TEMPLATE]     a fresh machine in TV_MACHINE (a mktemp -d TEMPLATE, by default
#                              /tmp/tvm.XXXXXX: AF_UNIX paths stay short) with its own loopback octet
#                              (`octet`, TV_LOOPBACK), its programs ended and folder removed at exit
#   alice_and_bob              console session 1 of alice (administrator), remote-desktop
#                              session 2 (RDP-Tcp#3) of bob
#   product_copy FILE [NAME]   FILE copied into the machine's product folder ($product)
#   background LOG COMMAND...  runs COMMAND beside the script (output to LOG), its pid in
#                              `background_pid`; it is ended at exit
#   wait_ended PID WHAT        waits up to 60 s for a background program's end; its exit status
#   running PID / exit_code PID   a machine process still listed / its exit code (60 s bound)
#   at_exit COMMAND            evaluated at exit, after the background programs' end and before
#                              the machines go

fail() {
    echo "FAIL: $*" >&2
    if command -v on_fail >/dev/null 2>&1; then on_fail >&2 || true; fi
    exit 1
}

tvm() { "$TVMACHINE" "$@"; }

expect_output() { # WANT COMMAND...: fails unless the command prints WANT
    _want="$1"
    shift
    _got="$("$@")"
    [ "$_got" = "$_want" ] || fail "$* printed '$_got', expected '$_want'"
}

within() { # SECONDS COMMAND...: one word is evaluated, more are run as they stand
    kit_deadline=$(($(date +%s) + $1))
    shift
    until if [ $# = 1 ]; then eval "$1"; else "$@"; fi; do
        [ "$(date +%s)" -lt "$kit_deadline" ] || return 1
        sleep 0.02
    done
}

wait_until() { # SECONDS COMMAND [MESSAGE]
    within "$1" "$2" || fail "${3:-not within $1 s: $2}"
}

# wait_until without the pause between tries, for a benchmark's clock: the time is read once in
# a thousand tries.
spin_until() { # SECONDS COMMAND [MESSAGE]
    kit_deadline=$(($(date +%s) + $1))
    kit_spins=0
    until eval "$2"; do
        kit_spins=$((kit_spins + 1))
        if [ "$kit_spins" -ge 1000 ]; then
            kit_spins=0
            [ "$(date +%s)" -lt "$kit_deadline" ] || fail "${3:-not within $1 s: $2}"
        fi
    done
}

kit_machines=""
kit_pids=""
kit_exit=""
kit_fd=9
at_exit() { kit_exit="$kit_exit$1
"; }
kit_end() {
    for pid in $kit_pids; do kill "$pid" 2>/dev/null || true; done
    # One that does not end on the request within 10 s is killed outright.
    for pid in $kit_pids; do
        within 10 "! ps -o stat= -p $pid 2>/dev/null | grep -qv '^Z'" || kill -9 "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    eval "$kit_exit" || true
    printf '%s' "$kit_machines" | while IFS= read -r machine; do
        for pid in $(TV_MACHINE="$machine" "$TVMACHINE" ps 2>/dev/null | cut -f1); do
            TV_MACHINE="$machine" "$TVMACHINE" kill "$pid" >/dev/null 2>&1 || true
        done
        rm -rf "$machine"
    done
}
trap kit_end EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# An octet X of 127.77.X.1 that no other running test holds, kept by holding
# /tmp/tvm-loopback-X.lock open for the life of the script (the test main of tests/support takes
# the same locks); each machine of a script holds its own descriptor, 9 down.
kit_take_octet() {
    for i in $(seq 0 252); do
        octet=$((2 + ($$ + i) % 253))
        eval "exec $kit_fd>\"/tmp/tvm-loopback-$octet.lock\""
        if flock -n "$kit_fd"; then
            kit_fd=$((kit_fd - 1))
            return 0
        fi
    done
    fail "no free loopback octet"
}

machine_new() { # [TEMPLATE]
    kit_take_octet
    TV_MACHINE="$(mktemp -d "${1:-/tmp/tvm.XXXXXX}")"
    kit_machines="$kit_machines$TV_MACHINE
"
    TV_LOOPBACK="127.77.$octet.1"
    export TV_MACHINE TV_LOOPBACK
    product="$TV_MACHINE/programfiles/Vonel/tolvane2"
    tvm create --loopback "$octet" >/dev/null || fail "tvmachine create"
}

alice_and_bob() {
    tvm user add alice --domain VONEL --admin
    tvm user add bob --domain VONEL
    tvm session add 1 --console --user alice
    tvm session add 2 --rdp --user bob --winstation 'RDP-Tcp#3'
}

product_copy() { # FILE [NAME]
    mkdir -p "$product"
    cp "$1" "$product/${2:-$(basename "$1")}"
}

background() { # LOG COMMAND...
    kit_log="$1"
    shift
    "$@" >"$kit_log" 2>&1 &
    background_pid=$!
    kit_pids="$kit_pids $background_pid"
}

wait_ended() { # PID WHAT
    within 60 "! ps -o stat= -p $1 2>/dev/null | grep -qv '^Z'" || fail "$2 did not end within 60 s"
    wait "$1"
}

running() { tvm ps | cut -f1 | grep -qx "$1"; }

# `tvmachine wait` can miss a process between its end and its supervisor's record: retried.
exit_code() {
    kit_pid="$1"
    within 60 'kit_out="$(tvm wait --timeout 60000 "$kit_pid" 2>/dev/null)"' ||
        fail "process $1 did not end within 60 s"
    echo "$kit_out" | cut -f2
}
