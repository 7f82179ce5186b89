#!/usr/bin/env bash
# Runs every test: the Linux unit and integration tests under ASan and UBSan, a short run of
# each fuzz target, the benchmarks' build, and the Windows test executables under wine64.
# Exits non-zero when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

for preset in linux win64 win32 bench; do
  echo "== build $preset"
  scripts/build.sh "$preset"
done

echo "== tests: Linux host backend"
ctest --preset linux

echo "== fuzz: a short run of each target"
scripts/build.sh fuzz
scripts/fuzz.sh 10

echo "== tests: Windows backend under wine64"
scripts/wine_tests.sh build/win64
