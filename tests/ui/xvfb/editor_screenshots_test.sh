#!/usr/bin/env bash
# The task editor's pages, the wizard's panels and the mask dialogs on a real
# X server with a window manager (Xvfb and openbox): the layout checks of the
# window tests, and one picture per page in <build>/screenshots.
# Usage: editor_screenshots_test.sh BUILD_FOLDER
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/xvfb_common.sh
source "$here/xvfb_common.sh"
xvfb_begin "$1"
pictures=(editor_page{00..11}.png wizard_panel{1..7}.png mask_editor.png mask_picker.png)
xvfb_fresh "${pictures[@]}"
xvfb_display 1280x1024
xvfb_wm
ZEMBREL_SCREENSHOT_DIR="$out" "$build/ui_tests" --gtest_filter="EditorScreens*"
xvfb_made "${pictures[@]}"
