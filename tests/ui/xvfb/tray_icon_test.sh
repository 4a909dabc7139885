#!/usr/bin/env bash
# The tray for real: the program started on an X server with a window
# manager (openbox) and an XEmbed tray (trayer). Its icon must be visible in
# a screenshot of the screen, a double-click on it with xdotool must show the
# main window and another hide it, a right click opens the tray menu and its
# "about" item the about box, its "Выполнить" list runs a task after the
# question; SIGTERM ends the program with its log line.
# Screenshots go to <build>/screenshots/xvfb_tray_*.png.
# Usage: tray_icon_test.sh BUILD_FOLDER
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/xvfb_common.sh
source "$here/xvfb_common.sh"
xvfb_begin "$1" trayer xdotool xwininfo convert
pictures=(xvfb_tray_icon.png xvfb_tray_window.png xvfb_tray_menu.png xvfb_tray_about.png xvfb_tray_run_menu.png
  xvfb_tray_run_question.png xvfb_tray_icon_again.png)
xvfb_fresh "${pictures[@]}"

mkdir -p "$tmp/src" "$tmp/out"
echo "a file" >"$tmp/src/a.txt"
# The checks read the built-in Russian texts (window captions, log lines).
printf '[Options]\nShowLogo=0\nLanguage=1049\n' >"$ZEMBREL_HOME/Zembrel.ini"
printf '[1001]\nIsActive=0\nArhPeriod_PeriodID=0\nDescription=Документы\nFileSourceMask=%s/*.*\nTarget=%s/\nFileMsk_Prefix=Docs_\nFileMsk_ArhDateFormat=YYYYMMDD\n' \
  "$tmp/src" "$tmp/out" >"$ZEMBREL_HOME/ArhTasks.bpd"
xvfb_dump "$ZEMBREL_HOME/Zembrel.log" "$tmp/program.out" "$tmp/trayer.log"

xvfb_display 1024x768
xvfb_wm
xvfb_tray

# No session bus: the icon docks in the XEmbed tray.
env -u DBUS_SESSION_BUS_ADDRESS "$build/zembrel" >"$tmp/program.out" 2>&1 &
program=$!
xvfb_track "$program"

# The icon is the program's window inside trayer's panel.
icon_geometry() {
  xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ {inside=1} inside && /\("zembrel" "Zembrel"\)/ {print $(NF-1), $NF; exit}'
}
docked() {
  xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ {i=1} i && /\("zembrel" "Zembrel"\)/ {f=1} END {exit !f}'
}
wait_for 20 docked || fail "the tray icon was never docked"
# Visible means painted: the icon's blue covers part of its square in a
# screenshot of the whole screen. Sets the icon's centre, cx and cy.
icon_painted() {
  read -r size position <<<"$(icon_geometry)"
  size=${size%%+*}
  w=${size%x*}
  h=${size#*x}
  x=$(echo "$position" | cut -d+ -f2)
  y=$(echo "$position" | cut -d+ -f3)
  cx=$((x + w / 2))
  cy=$((y + h / 2))
  import -window root "$1"
  blue=$(convert "$1" -crop "${w}x${h}+${x}+${y}" +repage -fuzz 12% -fill black +opaque '#2f6fb3' \
    -fill white -opaque '#2f6fb3' -colorspace gray -format '%[fx:mean]' info:)
  awk -v b="$blue" 'BEGIN {exit !(b > 0.05)}'
}
check_icon_visible() {
  wait_for 10 icon_painted "$1" || fail "the tray icon is not visible (blue share $blue at ${size}+${x}+${y})"
}
check_icon_visible "$out/xvfb_tray_icon.png"
# The program's windows on the screen with only its icon docked: each menu
# is counted against this, once whatever came before it has gone.
idle=$(shown_windows)
settled() { [ "$(shown_windows)" -eq "$idle" ]; }
# A right click on the icon until its menu is on the screen: on a loaded
# machine the first click can come while the tray still handles the last.
menu_by_right_click() {
  local tries=3
  while ((tries-- > 0)); do
    xdotool mousemove "$cx" "$cy" click 3
    wait_for 5 more_shown_than "$idle" && return 0
  done
  return 1
}

xdotool mousemove "$cx" "$cy" click --repeat 2 --delay 80 1
wait_for 10 visible '^Zembrel v' || fail "a double-click on the icon did not show the main window"
xvfb_picture "$out/xvfb_tray_window.png" -window root
xdotool mousemove "$cx" "$cy" click --repeat 2 --delay 80 1
wait_for 10 hidden '^Zembrel v' || fail "a second double-click did not hide the main window"

wait_for 10 settled || fail "the hidden window is still counted on the screen"
menu_by_right_click || fail "a right click on the icon opened no menu"
xvfb_picture "$out/xvfb_tray_menu.png" -window root
# Below "Показать задания" comes the "Выполнить" submenu.
xdotool key Down Down Down Down Down Down Down Return
wait_for 10 visible '^О программе' || fail "the menu's about item did not open the about box"
xvfb_picture "$out/xvfb_tray_about.png" -window root
xdotool key Escape
wait_for 10 hidden '^О программе' || fail "Escape did not close the about box"

# "Выполнить" opens the list of tasks with their last results.
wait_for 10 settled || fail "the about box is still counted on the screen"
menu_by_right_click || fail "a second right click opened no menu"
menu_open=$(shown_windows)
xdotool key Down Down Right
wait_for 10 more_shown_than "$menu_open" || fail "the menu's \"Выполнить\" opened no list of tasks"
xvfb_picture "$out/xvfb_tray_run_menu.png" -window root
# The task's line asks as the window's run command does, over the hidden
# window; Enter says yes and the task runs.
xdotool key Return
wait_for 10 visible '^Подтверждение' || fail "running from the tray asked nothing"
xvfb_picture "$out/xvfb_tray_run_question.png" -window root
xdotool windowactivate --sync "$(visible '^Подтверждение' | head -1)" key Return
wait_for 20 grep -q '\[1001\]\[I\] Начало выполнения задания' "$ZEMBREL_HOME/Zembrel.log" ||
  fail "the task chosen in the tray did not run"
hidden '^Zembrel v' || fail "running from the tray showed the window"

# The tray host restarts (a panel crash, a new session of it): the icon
# comes back by itself.
xvfb_end "$tray" || true
wait_for 10 sh -c '! xwininfo -root -tree | grep -q "\"panel\": (\"panel\" \"trayer\")"' || fail "trayer did not end"
xvfb_tray
wait_for 20 docked || fail "the tray icon did not come back when the tray restarted"
check_icon_visible "$out/xvfb_tray_icon_again.png"

code=0
xvfb_end "$program" || code=$?
[ "$code" -eq 0 ] || fail "the program ended with $code after SIGTERM"
grep -q 'Успешное завершение программы, при завершении работы Windows' "$ZEMBREL_HOME/Zembrel.log" ||
  fail "no end-of-session line in the log"
xvfb_made "${pictures[@]}"
echo "tray icon at ${size}+${x}+${y}, blue share $blue"
