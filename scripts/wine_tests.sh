#!/usr/bin/env bash
# Runs the ctest suite of a Windows build directory under wine64 in a fresh, private prefix.
set -euo pipefail
builddir="$(cd "$1" && pwd)"
root="$(mktemp -d /tmp/tvwine.XXXXXX)"
export WINEPREFIX="$root/prefix" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
trap '/usr/lib/wine/wineserver -k >/dev/null 2>&1 || true; rm -rf "$root"' EXIT

mkdir -p "$WINEPREFIX"
# A persistent server makes each test start in a tenth of a second instead of a second.
/usr/lib/wine/wineserver -p
/usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
# A crashing test must fail, not wait on a dialog.
/usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1

ctest --test-dir "$builddir" --output-on-failure -j 4
