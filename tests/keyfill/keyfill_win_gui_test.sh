#!/bin/sh
# keyfill.exe under Wine on a private Xvfb display: the panel comes up hidden, shows from the
# tray command with its Japanese texts (screenshot saved as keyfill_panel.png in OUTDIR), hides
# and ends; the typing engine's keyboard types letters, digits and a kanji into an EDIT control.
# usage: keyfill_win_gui_test.sh WINE DRIVER_EXE KEYFILL_EXE OUTDIR
set -u
wine="$1"
driver="$2"
exe="$3"
outdir="$4"
command -v Xvfb >/dev/null || { echo "SKIP: no Xvfb"; exit 0; }
work="$(mktemp -d /tmp/tvkf.XXXXXX)"
fifo="$work/display"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
display="$(head -n 1 "$fifo")"
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
[ -n "$display" ] || { echo "FAIL: Xvfb gave no display" >&2; exit 1; }
export DISPLAY=":$display"

# Japanese glyphs through IPA Gothic; a title bar without a window manager.
"$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
    /v "MS UI Gothic" /t REG_SZ /d IPAGothic /f >/dev/null 2>&1
"$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
    /v Tahoma /t REG_MULTI_SZ /d 'ipag.ttf,IPAGothic' /f >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1

# Each run gets a virtual desktop of its own on this display: the persistent wineserver's
# default desktop may belong to another display, or to none.
drive() {
    "$wine" explorer "/desktop=tvkf$$-$1,800x600" "Z:$driver" "$@" >"$work/$1.out" 2>/dev/null
    cat "$work/$1.out"
    grep -q '^DONE' "$work/$1.out" && ! grep -q '^FAIL' "$work/$1.out"
}

status=0
drive panel "Z:$exe" "Z:$work/panel.bmp" || status=1
if [ -f "$work/panel.bmp" ]; then
    python3 - "$work/panel.bmp" "$outdir/keyfill_panel.png" <<'PY' || status=1
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
offset, = struct.unpack_from('<I', data, 10)
width, height = struct.unpack_from('<ii', data, 18)
rows = []
for y in range(height - 1, -1, -1):
    row = data[offset + y * width * 4: offset + (y + 1) * width * 4]
    rows.append(b'\0' + b''.join(bytes((row[i + 2], row[i + 1], row[i])) for i in range(0, len(row), 4)))
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
png += chunk(b'IDAT', zlib.compress(b''.join(rows))) + chunk(b'IEND', b'')
open(sys.argv[2], 'wb').write(png)
PY
fi
drive type || status=1
[ "$status" = 0 ] && echo PASS
exit "$status"
