#!/usr/bin/env bash
# Every benchmark of the suite in one run, summed up in one table: each figure beside its budget
# ("—" where none is fixed). Builds the bench preset (and the Linux test build's key-event
# sender, which one benchmark needs) when they are missing. Takes about three minutes; each
# benchmark's own output is kept under the log folder printed at the end.
# usage: bench/run.sh [BENCH_BUILD_DIR [LINUX_BUILD_DIR]]   (default build/bench, build/linux)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/bench}"
linux="${2:-build/linux}"
rounds="${TV_BENCH_ROUNDS:-20}"
idle_seconds="${TV_BENCH_IDLE_SECONDS:-30}"

if [ ! -x "$build/bench/remote_session_bench" ]; then
  cmake --preset bench >/dev/null
  cmake --build --preset bench -j 4
fi
if [ ! -x "$linux/tests/warden/tv_test_key_event_sender" ]; then
  cmake --preset linux >/dev/null
  cmake --build --preset linux -j 4 --target tv_test_key_event_sender
fi

logs="$build/bench-logs/$(date +%Y%m%d-%H%M%S)"
mkdir -p "$logs"
# Each benchmark runs in a process group of its own, ended with all it started when the
# benchmark ends, fails, or the run is interrupted.
step_group=""
end_step() {
  if [ -n "$step_group" ]; then
    kill -TERM -- "-$step_group" 2>/dev/null || true
    wait "$step_group" 2>/dev/null || true
    step_group=""
  fi
}
trap end_step EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP
step() { # NAME COMMAND...: runs one benchmark into its log; a failure stops the run
  local name="$1"
  shift
  printf 'bench: %-22s' "$name"
  local start=$SECONDS
  set -m
  "$@" >"$logs/$name.log" 2>&1 &
  step_group=$!
  set +m
  if ! wait "$step_group"; then
    echo " failed; its output:"
    tail -30 "$logs/$name.log"
    exit 1
  fi
  end_step
  echo " $((SECONDS - start)) s"
}
gbench() { # NAME: a Google Benchmark program, its figures as JSON
  "$build/bench/$1" --benchmark_min_time=0.5 --benchmark_out="$logs/$1.json" \
    --benchmark_out_format=json
}

step warden_removal bench/warden_removal_bench.sh "$build" "$linux" "$rounds"
step signal_relay bench/signal_relay_bench.sh "$build" "$rounds"
step core_crypto gbench core_crypto_bench
step remote_session gbench remote_session_bench
step liveness gbench liveness_bench
step sender_check bench/sender_check_bench.sh "$build" 5
step idle_wakeups bench/idle_wakeups_bench.sh "$build" "$idle_seconds"

python3 bench/bench_table.py "$logs" "$rounds" "$idle_seconds"
echo
echo "bench: each benchmark's own output is in $logs"
