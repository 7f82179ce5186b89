# Sourced by the benchmark scripts once they have set `tool` (tvmachine): a fresh simulated
# machine on a loopback octet of its own, named by TV_MACHINE. At exit, and on an interrupt or
# termination, the machine's programs and the programs the script started with `bench_background`
# are ended and the machine's folder is removed.
. "$(dirname "$0")/../tests/support/loopback_octet.sh"
TV_MACHINE="$(mktemp -d /tmp/tvm.XXXX)"
export TV_MACHINE
# Kept by hand: sh's `jobs` lists nothing inside the command substitution of a trap.
bench_pids=""
bench_background() { # COMMAND...: runs it beside the script, its output dropped
    "$@" >/dev/null 2>&1 &
    bench_pids="$bench_pids $!"
}
bench_machine_end() {
    for pid in $("$tool" ps 2>/dev/null | cut -f1); do "$tool" kill "$pid" >/dev/null 2>&1 || true; done
    for pid in $bench_pids; do kill "$pid" 2>/dev/null || true; done
    for pid in $bench_pids; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$TV_MACHINE"
}
trap bench_machine_end EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP
"$tool" create --loopback "$octet"
