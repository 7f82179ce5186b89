#!/bin/sh
# The main-window contract tests under wine64: a top-level window needs a display, so they run
# on a private Xvfb display and prefix instead of the shared headless one.
# usage: main_window_wine_test.sh WINE CONTRACT_TESTS_EXE
set -eu
wine="$1"
exe="$2"
. "$(dirname "$0")/../../support/kit.sh"
# shellcheck source=../../support/wine_gui.sh
. "$(dirname "$0")/../../support/wine_gui.sh"
wine_gui_start
"$wine" "$exe" --gtest_filter='MainWindowTest.*' || fail "the main-window tests failed"
echo PASS
