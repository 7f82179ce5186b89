# Sourced by the benchmark scripts once they have set `tool` (tvmachine): a fresh simulated
# machine on a loopback octet of its own, named by TV_MACHINE. At exit the machine's programs
# and the script's background jobs are ended and the machine's folder is removed.
. "$(dirname "$0")/../tests/support/loopback_octet.sh"
TV_MACHINE="$(mktemp -d /tmp/tvm.XXXX)"
export TV_MACHINE
bench_machine_end() {
    for pid in $("$tool" ps 2>/dev/null | cut -f1); do "$tool" kill "$pid" >/dev/null 2>&1 || true; done
    for pid in $(jobs -p); do kill "$pid" 2>/dev/null || true; done
    rm -rf "$TV_MACHINE"
}
trap bench_machine_end EXIT
"$tool" create --loopback "$octet"
