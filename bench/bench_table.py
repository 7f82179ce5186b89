"""Sums up the benchmark logs of bench/run.sh in one table, each figure beside its budget.

usage: bench_table.py LOG_FOLDER ROUNDS IDLE_SECONDS
A figure whose line is missing from its log shows as "missing", and the script exits 1.
"""
import json
import re
import statistics
import sys
from pathlib import Path

logs = Path(sys.argv[1])
rounds = sys.argv[2]
idle_seconds = sys.argv[3]
rows = []
missing = False


def text(name):
    path = logs / (name + ".log")
    return path.read_text(errors="replace") if path.exists() else ""


def add(figure, value, budget):
    global missing
    if value is None:
        missing = True
        value = "missing"
    rows.append((figure, value, budget))


def search(name, pattern):
    match = re.search(pattern, text(name), re.MULTILINE)
    return match.groups() if match else None


def median_of_rounds(kind):
    times = [float(t) for t in re.findall(r"^%s round \d+: ([\d.]+) ms" % kind,
                                          text("warden_removal"), re.MULTILINE)]
    return "%.1f ms" % statistics.median(times) if times else None


def gbench(program, benchmark):
    path = logs / (program + ".json")
    if not path.exists():
        return None
    for entry in json.loads(path.read_text())["benchmarks"]:
        if entry["name"] == benchmark and not entry.get("error_occurred"):
            value, unit = entry["real_time"], entry["time_unit"]
            scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[unit]
            micro = value * scale
            return "%.2f ms" % (micro / 1000) if micro >= 1000 else "%.1f us" % micro
    return None


add("console: key pulled to lock (median of %s)" % rounds, median_of_rounds("console"),
    "500 ms pause + —")
median = search("signal_relay", r"^median of \d+ rounds: ([\d.]+) ms")
add("remote: client notice to lock via TvSignal2 (median of %s)" % rounds,
    median and median[0] + " ms", "15 ms")
add("remote: mailslot key event to lock (median of %s)" % rounds, median_of_rounds("remote"),
    "—")
add("appLogin (P-521 agreement on both sides)", gbench("remote_session_bench", "AppLogin"), "—")
add("  raw P-521 generate + derive, OpenSSL", gbench("core_crypto_bench", "RawEvpEccGenerateDerive"),
    "—")
add("  the same through EccKeyPair", gbench("core_crypto_bench", "WrapperEccGenerateDerive"), "—")
add("sealed exchange (count request and reply)", gbench("remote_session_bench", "CountExchange"),
    "—")
add("  raw AES-256-CBC of 1,600 bytes, OpenSSL", gbench("core_crypto_bench", "RawEvpAesEncrypt"),
    "—")
add("  the same through AesCbcCipher", gbench("core_crypto_bench", "WrapperAesEncrypt"), "—")
add("liveness probe round trip", gbench("liveness_bench", "BM_ProbeRoundTrip"),
    "5500 ms (the probe's wait)")
rate = search("sender_check", r"datagrams answered in .*: (\d+) per second")
add("intake: datagrams answered per second", rate and rate[0] + " /s", "—")
cost = search("sender_check", r"^outside the machine: sender check: ([\d.]+) us")
add("intake: LocalSystem sender check", cost and cost[0] + " us", "—")
flood = search("sender_check", r"during the flood: (\d+) of (\d+) answered")
add("intake: req5 answered under 10,000 records/s from non-SYSTEM",
    flood and "%s of %s" % flood, "all")
for program in ("tolvane2_service", "TvWarden2 console", "TvWarden2 remote", "TvSignal2"):
    woke = search("idle_wakeups",
                  r"^%s\s+(\d+) wake-ups in \d+ s; its timers: (\d+)" % re.escape(program))
    add("idle wake-ups in %s s: %s" % (idle_seconds, program), woke and woke[0],
        woke and woke[1] + " (its timers)")
for program in ("tolvane2_service", "TvWarden2 console", "TvWarden2 remote", "TvSignal2"):
    memory = search("idle_wakeups", r"^%s\s+RSS\s+(\d+) kB\s+PSS\s+(\d+) kB" % re.escape(program))
    add("memory, idle: %s" % program, memory and "RSS %s kB, PSS %s kB" % memory, "—")

widths = [max(len(row[i]) for row in rows + [("figure", "measured", "budget")]) for i in range(3)]
line = "  ".join("%%-%ds" % w for w in widths)
print()
for row in [("figure", "measured", "budget"), tuple("-" * w for w in widths)] + rows:
    print((line % row).rstrip())
sys.exit(1 if missing else 0)
