#!/bin/sh
# The Windows build's registry file of the installation settings under wine64, in a prefix of
# its own: it is a "Windows Registry Editor Version 5.00" file (UTF-16LE with its byte-order
# mark), `reg import ... /reg:64` takes it, and the suite's own settings reader reads every value
# of the settings file back. A second file, made by the same build step from values with
# backslashes, double quotes and semicolons and from the longest value, reads back as those
# values stand.
# usage: settings_registry_test.sh WINE READBACK_EXE REG_FILE SETTINGS_FILE CMAKE GENERATOR
set -eu
wine="$1"
readback="$2"
reg_file="$3"
settings="$4"
cmake="$5"
generator="$6"
. "$(dirname "$0")/../support/kit.sh"
server="$(dirname "$wine")/wineserver"
work="$(mktemp -d /tmp/tvreg.XXXXXX)"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
at_exit '"$server" -k 2>/dev/null || true; rm -rf "$work"'

# Bytes FF FE, then "Wi" in UTF-16LE.
[ "$(od -An -tx1 -N6 "$reg_file" | tr -d ' \n')" = fffe57006900 ] ||
    fail "$reg_file does not begin with the UTF-16LE byte-order mark and the header"
iconv -f UTF-16LE -t UTF-8 "$reg_file" | head -1 | tr -d '\r' | grep -qx "$(printf '\357\273\277')Windows Registry Editor Version 5.00" ||
    fail "$reg_file has no 'Windows Registry Editor Version 5.00' header"

mkdir -p "$WINEPREFIX"
"$server" -p
"$wine" wineboot -i >"$work/boot.log" 2>&1 || { cat "$work/boot.log" >&2; fail "wineboot"; }

# FILE SETTINGS: imports FILE into the 64-bit view and reads SETTINGS back.
import_and_read() {
    "$wine" reg import "Z:$1" /reg:64 >"$work/import.out" 2>&1 ||
        { cat "$work/import.out" >&2; fail "reg import $1"; }
    "$wine" "$readback" "Z:$2" >"$work/readback.out" 2>&1 || true
    tr -d '\r' <"$work/readback.out"
    grep -q '^DONE' "$work/readback.out" || fail "the values of $2 do not read back"
}

import_and_read "$reg_file" "$settings"
"$cmake" -DSETTINGS="$(dirname "$0")/escaped_settings.txt" -DOUTPUT="$work/escaped.reg" \
    -P "$generator" || fail "the build step refused escaped_settings.txt"
import_and_read "$work/escaped.reg" "$(dirname "$0")/escaped_settings.txt"
echo PASS
