#!/usr/bin/env bash
# The restore window and its questions on a real X server with a window
# manager (Xvfb and openbox): the layout checks of the window test, and one
# picture each in <build>/screenshots.
# Usage: restore_screenshots_test.sh BUILD_FOLDER
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/xvfb_common.sh
source "$here/xvfb_common.sh"
xvfb_begin "$1"
pictures=(restore_window.png restore_window_en.png restore_filter.png restore_password.png restore_verified.png restore_conflict.png)
xvfb_fresh "${pictures[@]}"
xvfb_display 1280x1024
xvfb_wm
ZEMBREL_SCREENSHOT_DIR="$out" "$build/ui_tests" --gtest_filter="RestoreScreens.*"
xvfb_made "${pictures[@]}"
