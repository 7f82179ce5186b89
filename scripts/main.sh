#!/usr/bin/env bash
# The suite's main job: builds every program and library for the Linux host backend and for
# 64-bit and 32-bit Windows, then tells the whole story on a fresh simulated machine, with the
# Windows dialogs under wine64 at the end (scripts/demo.sh). Exits non-zero when a step fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
for preset in linux win64 win32; do
  echo "== build $preset"
  scripts/build.sh "$preset"
done
echo "main: built the Linux host backend in build/linux and the Windows programs in build/win64 and build/win32"
scripts/demo.sh build/linux build/win64
