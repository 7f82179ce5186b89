#!/usr/bin/env bash
# Runs the ctest suite of a Windows build directory under wine64 in a fresh, private prefix.
set -euo pipefail
builddir="$(cd "$1" && pwd)"
root="$(mktemp -d /tmp/tvwine.XXXXXX)"
export WINEPREFIX="$root/prefix" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
wineserver=/usr/lib/wine/wineserver
wine=/usr/lib/wine/wine64
trap '$wineserver -k >/dev/null 2>&1 || true; rm -rf "$root"' EXIT

# Makes the prefix and waits until wineboot and the programs it started have ended, so no test
# meets a half-made prefix. Its output goes to $root/setup.log.
make_prefix() {
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  "$wine" wineboot -i && "$wineserver" -w &&
    # A crashing test must fail, not wait on a dialog.
    "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f &&
    "$wineserver" -w
}

# A cold prefix fails now and then for no reason of ours: it gets one more try.
if ! make_prefix >"$root/setup.log" 2>&1; then
  echo "wine: the prefix set-up failed; output:"
  cat "$root/setup.log"
  "$wineserver" -k >/dev/null 2>&1 || true
  echo "wine: trying the prefix set-up once more"
  if ! make_prefix >"$root/setup.log" 2>&1; then
    echo "wine: the prefix set-up failed again; output:"
    cat "$root/setup.log"
    exit 1
  fi
fi

# A persistent server makes each test start in a tenth of a second instead of a second. The
# prefix's own programs (services.exe ...) start now, so no test's output pipe is left to them
# and ctest does not wait on them.
"$wineserver" -p
"$wine" wineboot >"$root/boot.log" 2>&1 || { cat "$root/boot.log"; exit 1; }
# A test that names no bound of its own gets 900 s, as in the Linux test preset.
ctest --test-dir "$builddir" --output-on-failure -j 4 --timeout 900
