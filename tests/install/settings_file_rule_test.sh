#!/bin/sh
# The installation settings file's rule as both build steps that read it apply it: the Windows
# builds' registry file and tvmachine's built-in table. Each bad file stops both with the same
# line naming the line and the setting, and leaves no output, finished or half-made, behind.
# A byte-order mark and CRLF line ends, as Notepad saves, change nothing in what is made.
# usage: settings_file_rule_test.sh CMAKE SOURCE_DIR
set -eu
cmake="$1"
source_dir="$2"
. "$(dirname "$0")/../support/kit.sh"
work="$(mktemp -d /tmp/tvrule.XXXXXX)"
at_exit 'rm -rf "$work"'
shipped="$source_dir/resources/installation_settings.txt"

registry_file() { # SETTINGS OUTPUT [CMAKE OPTION]
    "$cmake" -DSETTINGS="$1" -DOUTPUT="$2" ${3:+"$3"} \
        -P "$source_dir/cmake/settings_registry_file.cmake" 2>"$work/stderr"
}
tvmachine_table() { # SETTINGS OUTPUT
    "$cmake" -DSETTINGS="$1" -DOUTPUT="$2" \
        -DTEMPLATE="$source_dir/tools/tvmachine/default_settings.cpp.in" \
        -P "$source_dir/tools/tvmachine/default_settings.cmake" 2>"$work/stderr"
}
left_behind() { # OUTPUT
    ls -d "$1" "$1".* 2>/dev/null || true
}

# WANT FORMAT [ARGS...]: the file printf makes is refused with "FILE:WANT".
refused() {
    want="$1"
    shift
    file="$work/bad.txt"
    # shellcheck disable=SC2059
    printf "$@" >"$file"
    for step in registry_file tvmachine_table; do
        out="$work/out.$step"
        if "$step" "$file" "$out"; then
            fail "$step took a file that should give '$want'"
        fi
        sed 's/^ *//' "$work/stderr" | grep -qxF "$file:$want" ||
            fail "$step did not say '$file:$want' but: $(cat "$work/stderr")"
        [ -z "$(left_behind "$out")" ] || fail "$step left $(left_behind "$out") behind"
    done
}

x510="$(printf '%0510d' 0 | tr 0 x)"
refused "2: KeyAccessCode: a blank at the end of the value" 'A=1\nKeyAccessCode=7351 \n'
refused "1: KeyAccessCode: a blank at the start of the value" 'KeyAccessCode= 7351\n'
refused "1: A: a character above 0x7F (byte 0xc3): the Windows reader reads ASCII only" \
    'A=caf\303\251\n'
refused "1: A: 511 characters, more than the 510 that the Windows reader reads back" \
    'A=%sx\n' "$x510"
refused "2: B: a NUL byte" 'A=1\nB=x\000y\n'
refused "1: a NUL byte" '# a comment\000\nA=1\n'
cr="a CR inside the line (a CR may only end a line, before its LF)"
refused "1: A: $cr" 'A=1\rB=2\n'
refused "1: $cr" '# a comment\rKeyAccessCode=7351\nA=1\n'
refused "1: A: a control character (byte 0x09)" 'A=a\tb\n'
refused "1: ' A' is no setting name: letters, digits and _ only" ' A=1\n'
refused "1: 'A ' is no setting name: letters, digits and _ only" 'A =1\n'
refused "1: no setting name before '='" '=1\n'
refused "2: no '=': a setting is NAME=VALUE" 'A=1\nKeyAccessCode\n'
refused "2: KEY: set already on line 1 (names ignore case)" 'Key=1\nKEY=2\n'
refused " no setting" '# only a comment\n\n'

# The longest value, an empty one, quotes, a backslash, semicolons and a comment in UTF-8 are
# taken; tvmachine's table holds each value as it stands.
printf '# Schl\303\274ssel\nLongest=%s\nEmpty=\nQuoted=say "yes" C:\\\nListed=a;b;[c] ${HOME}\n' \
    "$x510" >"$work/edge.txt"
registry_file "$work/edge.txt" "$work/edge.reg" ||
    fail "the registry file step refused edge.txt: $(cat "$work/stderr")"
tvmachine_table "$work/edge.txt" "$work/edge.cpp" ||
    fail "tvmachine's step refused edge.txt: $(cat "$work/stderr")"
for row in "{\"Longest\", \"$x510\"}," '{"Empty", ""},' '{"Quoted", "say \"yes\" C:\\"},' \
    '{"Listed", "a;b;[c] ${HOME}"},'; do
    grep -qxF "        $row" "$work/edge.cpp" || fail "tvmachine's table lacks $row"
done

# The shipped file with a byte-order mark, CRLF line ends, or both makes the same files.
registry_file "$shipped" "$work/plain.reg" || fail "shipped file refused: $(cat "$work/stderr")"
tvmachine_table "$shipped" "$work/plain.cpp" || fail "shipped file refused: $(cat "$work/stderr")"
bom="$(printf '\357\273\277')"
{ printf '%s' "$bom"; cat "$shipped"; } >"$work/bom.txt"
sed 's/$/\r/' "$shipped" >"$work/crlf.txt"
{ printf '%s' "$bom"; cat "$work/crlf.txt"; } >"$work/notepad.txt"
for form in bom crlf notepad; do
    registry_file "$work/$form.txt" "$work/$form.reg" ||
        fail "$form.txt refused: $(cat "$work/stderr")"
    cmp -s "$work/plain.reg" "$work/$form.reg" || fail "$form.txt makes another registry file"
    tvmachine_table "$work/$form.txt" "$work/$form.cpp" ||
        fail "$form.txt refused: $(cat "$work/stderr")"
    cmp -s "$work/plain.cpp" "$work/$form.cpp" || fail "$form.txt makes another tvmachine table"
done

# A conversion that fails half-way leaves no partial registry file.
printf '#!/bin/sh\nprintf "\\377\\376W"\nexit 1\n' >"$work/failing_iconv"
chmod +x "$work/failing_iconv"
registry_file "$shipped" "$work/failed.reg" -DICONV_TOOL="$work/failing_iconv" &&
    fail "a failed conversion went unnoticed"
[ -z "$(left_behind "$work/failed.reg")" ] ||
    fail "a failed conversion left $(left_behind "$work/failed.reg")"
echo PASS
