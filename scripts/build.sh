#!/usr/bin/env bash
# Configures and builds one preset: scripts/build.sh linux|win64|win32|bench|fuzz
set -euo pipefail
cd "$(dirname "$0")/.."
preset="$1"
cmake --preset "$preset" >/dev/null || { cmake --preset "$preset"; exit 1; }
cmake --build --preset "$preset" -j "$(nproc)"
