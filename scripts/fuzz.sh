#!/usr/bin/env bash
# Runs each libFuzzer target of the fuzz build for a while, starting from its seed inputs; new
# inputs go to a scratch corpus that is removed afterwards. Exits non-zero at the first target
# that finds a crash, with the end of its report.
# usage: scripts/fuzz.sh [SECONDS [TARGET...]]   (default 10 s each, every target)
# Needs the fuzz build: scripts/build.sh fuzz
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-10}"
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  for target in build/fuzz/tests/fuzz/*_fuzz; do
    targets+=("$(basename "$target")")
  done
fi
crashes=build/fuzz/crashes
mkdir -p "$crashes"
for name in "${targets[@]}"; do
  corpus="$(mktemp -d /tmp/tvfuzz.XXXXXX)"
  if ! "build/fuzz/tests/fuzz/$name" -max_total_time="$seconds" -artifact_prefix="$crashes/$name-" \
    "$corpus" "tests/fuzz/seeds/$name" >"$corpus.log" 2>&1; then
    tail -40 "$corpus.log"
    echo "fuzz: $name failed; the input that made it fail is in $crashes/"
    rm -rf "$corpus" "$corpus.log"
    exit 1
  fi
  echo "$name: $(grep -a "^Done" "$corpus.log" | tail -1)"
  rm -rf "$corpus" "$corpus.log"
done
