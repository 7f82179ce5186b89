#!/bin/sh
# The simulated machine's icacls.exe and wevtutil.exe on their own: what each accepts and
# refuses (exit code, publisher key made or not) and the record of every run. Runs on the
# machine of with_machine.sh.
# usage: system_tools_test.sh TVMACHINE
set -eu
TVMACHINE="$1"
. "$(dirname "$0")/../support/kit.sh"
tab="$(printf '\t')"
system="$TV_MACHINE/system"
dir="$TV_MACHINE/fixtures"
key='SOFTWARE\Microsoft\Windows\CurrentVersion\WINEVT\Publishers\{7c1e90b3-5a4d-4e62-9f07-b83a6d25c1e4}'
mkdir -p "$dir"
echo dll >"$dir/Logprov.dll"
run() { # EXPECTED-EXIT PROGRAM ARGS...
    expected="$1"
    shift
    code=0
    "$@" >/dev/null 2>&1 || code=$?
    [ "$code" = "$expected" ] || fail "$* gave $code, expected $expected"
}
installed() { tvm reg get "$key" MessageFileName >/dev/null 2>&1; }
manifest() { # FILE PROVIDER-ATTRIBUTES [TAIL]
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<instrumentationManifest xmlns="http://schemas.microsoft.com/win/2004/08/events"><instrumentation><events><provider %s/></events></instrumentation>%s</instrumentationManifest>\n' "$2" "${3:-}" >"$dir/$1"
}
good="name=\"Logprov\" guid=\"{7c1e90b3-5a4d-4e62-9f07-b83a6d25c1e4}\" resourceFileName=\"$dir/Logprov.dll\" messageFileName=\"$dir/Logprov.dll\""

# icacls: the file must exist and the grant be ACCOUNT:RIGHTS.
run 0 "$system/icacls.exe" "$dir/Logprov.dll" /grant '*S-1-5-19:RX' /Q
run 2 "$system/icacls.exe" "$dir/none.dll" /grant '*S-1-5-19:RX' /Q
run 87 "$system/icacls.exe" "$dir/Logprov.dll" /grant '*S-1-5-19' /Q
run 87 "$system/icacls.exe" "$dir/Logprov.dll" /deny '*S-1-5-19:RX'

# wevtutil refuses each broken manifest and installs nothing.
manifest good.xml "$good"
manifest unclosed.xml "$good" "<localization>"
manifest noguid.xml "name=\"Logprov\" resourceFileName=\"$dir/Logprov.dll\" messageFileName=\"$dir/Logprov.dll\""
manifest badguid.xml "guid=\"{7c1e90b3}\" resourceFileName=\"$dir/Logprov.dll\" messageFileName=\"$dir/Logprov.dll\""
manifest nodll.xml "guid=\"{7c1e90b3-5a4d-4e62-9f07-b83a6d25c1e4}\" resourceFileName=\"$dir/Other.dll\" messageFileName=\"$dir/Logprov.dll\""
manifest cutpath.xml "guid=\"{7c1e90b3-5a4d-4e62-9f07-b83a6d25c1e4}\" resourceFileName=\"$dir/Logprov\" messageFileName=\"$dir/Logprov.dll\""
printf '<?xml version="1.0"?><other><provider %s/></other>\n' "$good" >"$dir/otherroot.xml"
for broken in unclosed noguid badguid nodll cutpath otherroot; do
    run 13 "$system/wevtutil.exe" im "$dir/$broken.xml"
    installed && fail "installed from $broken.xml"
done
run 2 "$system/wevtutil.exe" im "$dir/missing.xml"
run 87 "$system/wevtutil.exe" install "$dir/good.xml"

# A good one installs and removes the key with the DLL's path.
run 0 "$system/wevtutil.exe" im "$dir/good.xml"
[ "$(tvm reg get "$key" ResourceFileName)" = "$dir/Logprov.dll" ] || fail "ResourceFileName"
run 0 "$system/wevtutil.exe" um "$dir/good.xml"
installed && fail "not removed"

# Every run is recorded with its exit code and arguments.
[ "$(tvm toolruns | wc -l)" = 14 ] || fail "records: $(tvm toolruns)"
[ "$(tvm toolruns | head -1)" = "icacls.exe${tab}0${tab}$dir/Logprov.dll${tab}/grant${tab}*S-1-5-19:RX${tab}/Q" ] ||
    fail "first record: $(tvm toolruns | head -1)"
[ "$(tvm toolruns | tail -1)" = "wevtutil.exe${tab}0${tab}um${tab}$dir/good.xml" ] ||
    fail "last record: $(tvm toolruns | tail -1)"
echo "system tools: ok"
