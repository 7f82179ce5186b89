# Sourced by the GUI tests of the Windows builds under wine64, after the kit: a private Xvfb
# display and a Wine prefix booted on it, the driver and screenshots. The caller sets `wine`,
# `driver` (the tvwindriver.exe) and `shots` (the screenshot folder); it keeps the program under
# test's process id in `app` (`start_app`). `work` is a fresh folder, removed at the end with the
# display and the prefix.

server="$(dirname "$wine")/wineserver"
app=""
work="$(mktemp -d /tmp/tvgui.XXXXXX)"
at_exit '"$server" -k 2>/dev/null || true; rm -rf "$work"'

# A display of our own first: Xvfb picks a free number and writes it to the descriptor. Then a
# prefix of our own, booted on that display: the desktop process of a prefix keeps the display
# it started with, and the shared test prefix starts without one.
wine_gui_start() {
    background /dev/null Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display"
    wait_until 60 "[ -s '$work/display' ]" "Xvfb gave no display"
    DISPLAY=":$(cat "$work/display")"
    export DISPLAY
    export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
    mkdir -p "$WINEPREFIX"
    "$server" -p
    "$wine" wineboot -i >"$work/boot.log" 2>&1 || { cat "$work/boot.log" >&2; fail "wineboot"; }
    # Japanese text needs the IPA font behind the dialog font and Tahoma; without a window
    # manager, Wine draws the title bars itself only when it does not leave them to one.
    wine_reg 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' /v 'MS UI Gothic' /t REG_SZ /d IPAGothic
    wine_reg 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v Tahoma /t REG_MULTI_SZ /d 'ipag.ttf,IPAGothic'
    wine_reg 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N
    wine_reg 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0
}

wine_reg() {
    "$wine" reg add "$@" /f >/dev/null 2>&1 || fail "reg add $*"
}

start_app() { # PROGRAM ARGS...: the program under test, under Wine, its output in $work/app.log
    background "$work/app.log" "$wine" "$@"
    app=$background_pid
}

# The driver's output without the line ends' carriage returns of a Windows console.
drive() {
    "$wine" "$driver" "$@" >"$work/drive.out" || return 1
    tr -d '\r' <"$work/drive.out"
}

shoot() {
    mkdir -p "$shots"
    import -window root "$shots/$1.png" || fail "screenshot $1"
}

# Sends command $2 to window $1 (Esc, a menu command), waits until the window is gone and the
# program in `app` has ended, with exit code $3.
end_by_command() {
    drive command "$1" "$2"
    drive gone "$1" || fail "window $1 stayed after command $2"
    status=0
    wait_ended "$app" "the program after command $2" || status=$?
    app=""
    [ "$status" = "$3" ] || fail "exit code $status after command $2, expected $3"
}
