#!/usr/bin/env bash
# The options dialog's pages and the external-archiver dialog on a real X
# server with a window manager (Xvfb and openbox): the layout checks of the
# window tests, and one picture per page in <build>/screenshots.
# Usage: options_screenshots_test.sh BUILD_FOLDER
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/xvfb_common.sh
source "$here/xvfb_common.sh"
xvfb_begin "$1"
pictures=('options_*.png' ext_archiver.png)
xvfb_fresh "${pictures[@]}"
xvfb_display 1280x1024
xvfb_wm
ZEMBREL_SCREENSHOT_DIR="$out" "$build/ui_tests" --gtest_filter="OptionsScreenshots.*"
xvfb_made "${pictures[@]}"
