#!/usr/bin/env bash
# The first start of a fresh home folder on a real X server with a window
# manager (openbox) and an XEmbed tray (trayer): the main window shows (the
# new-task wizard comes up over the empty list), the first hiding of the
# window brings the one-time tray message and records it in Zembrel.ini,
# and the next start stays in the tray. Pictures in <build>/screenshots.
# Usage: first_start_test.sh BUILD_FOLDER
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/xvfb_common.sh
source "$here/xvfb_common.sh"
xvfb_begin "$1" trayer xdotool xwininfo convert
pictures=(first_start_window.png first_start_tray_message.png)
xvfb_fresh "${pictures[@]}"
ini="$ZEMBREL_HOME/Zembrel.ini"
xvfb_dump "$ZEMBREL_HOME/Zembrel.log" "$tmp/first.out" "$tmp/second.out"

xvfb_display 1280x800
xvfb_wm
xvfb_tray
docked() {
  xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ {i=1} i && /\("zembrel" "Zembrel"\)/ {f=1} END {exit !f}'
}

# No options file, no tasks: a new user's first start (English, the
# language of a home without options).
[ ! -e "$ini" ] || fail "the home folder is not fresh"
env -u DBUS_SESSION_BUS_ADDRESS "$build/zembrel" >"$tmp/first.out" 2>&1 &
first=$!
xvfb_track "$first"
wait_for 30 visible '^New task wizard' || fail "the first start showed no window and no wizard"
visible '^Zembrel v' >/dev/null || fail "the main window is not shown under the wizard"
xdotool windowactivate --sync "$(visible '^New task wizard' | head -1)" key Escape
wait_for 10 hidden '^New task wizard' || fail "Escape did not close the wizard"
window=$(visible '^Zembrel v' | head -1)
xvfb_picture "$out/first_start_window.png" -frame -window "$window"
wait_for 20 docked || fail "the tray icon was never docked"

# Minimising hides the window to the tray; the message says so, once.
xdotool windowminimize "$window"
wait_for 10 hidden '^Zembrel v' || fail "minimising did not hide the window"
wait_for 10 grep -q '^TrayHintShown=1' "$ini" || fail "the tray message was not recorded in Zembrel.ini"
xvfb_picture "$out/first_start_tray_message.png" -window root
xvfb_end "$first" || fail "the first start did not end cleanly"

# The next start is no first one: hidden in the tray, the key kept.
env -u DBUS_SESSION_BUS_ADDRESS "$build/zembrel" >"$tmp/second.out" 2>&1 &
second=$!
xvfb_track "$second"
wait_for 20 docked || fail "the second start docked no tray icon"
loaded_twice() { [ "$(grep -c 'The task file was read successfully' "$ZEMBREL_HOME/Zembrel.log")" -ge 2 ]; }
wait_for 20 loaded_twice || fail "the second start did not load"
hidden '^Zembrel v' || fail "the second start showed the window again"
grep -q '^TrayHintShown=1' "$ini" || fail "the second start lost TrayHintShown"
xvfb_end "$second" || fail "the second start did not end cleanly"
xvfb_made "${pictures[@]}"
