#!/usr/bin/env bash
# The tray for real: the program started on an X server with a window
# manager (openbox) and an XEmbed tray (trayer). Its icon must be visible in
# a screenshot of the screen, a double-click on it with xdotool must show the
# main window and another hide it, a right click opens the tray menu and its
# "about" item the about box; SIGTERM ends the program with its log line.
# Screenshots go to <build>/screenshots/xvfb_tray_*.png.
# Usage: tray_icon_test.sh BUILD_FOLDER
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
for tool in xvfb-run openbox trayer xdotool xwininfo import convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed" >&2
    exit 1
  fi
done

if [ "${2:-}" != --inside ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" "$build" --inside
fi

out="$build/screenshots"
mkdir -p "$out"
rm -f "$out/xvfb_tray_failure.png"
tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  import -window root "$out/xvfb_tray_failure.png" 2>/dev/null || true
  echo "--- log" >&2
  cat "$tmp/home/Zembrel.log" >&2 2>/dev/null || true
  echo "--- program output" >&2
  cat "$tmp/program.out" >&2 2>/dev/null || true
  exit 1
}
# wait_for SECONDS COMMAND...: runs the command until it succeeds.
wait_for() {
  local tries=$(($1 * 20))
  shift
  for _ in $(seq "$tries"); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  return 1
}
visible() { xdotool search --onlyvisible --name "$1"; }
# Not shown (xdotool finds nothing and says so with its exit code).
hidden() { ! xdotool search --onlyvisible --name "$1"; }

mkdir -p "$tmp/home" "$tmp/config" "$tmp/data" "$tmp/run" "$tmp/src" "$tmp/out"
chmod 700 "$tmp/run"
echo "a file" >"$tmp/src/a.txt"
# The checks read the built-in Russian texts (window captions, log lines).
printf '[Options]\nShowLogo=0\nLanguage=1049\n' >"$tmp/home/Zembrel.ini"
printf '[1001]\nIsActive=0\nArhPeriod_PeriodID=0\nDescription=Документы\nFileSourceMask=%s/*.*\nTarget=%s/\nFileMsk_Prefix=Docs_\nFileMsk_ArhDateFormat=YYYYMMDD\n' \
  "$tmp/src" "$tmp/out" >"$tmp/home/ArhTasks.bpd"

openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
pids+=($!)
wait_for 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox did not start"
start_tray() {
  trayer --edge top --align right --widthtype request --height 32 --SetDockType true --transparent false \
    --tint 0xdddddd >>"$tmp/trayer.log" 2>&1 &
  tray=$!
  pids+=("$tray")
  wait_for 10 sh -c 'xwininfo -root -tree | grep -q "\"panel\": (\"panel\" \"trayer\")"' || fail "trayer did not start"
}
start_tray

# No session bus: the icon docks in the XEmbed tray. Leak reports from the
# desktop libraries (sanitizer builds) are filtered by library.
env -u DBUS_SESSION_BUS_ADDRESS ZEMBREL_HOME="$tmp/home" HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" \
  XDG_DATA_HOME="$tmp/data" XDG_RUNTIME_DIR="$tmp/run" QT_QPA_PLATFORM=xcb \
  LSAN_OPTIONS="suppressions=$here/../../sanitizers/lsan.supp:print_suppressions=0" \
  "$build/zembrel" >"$tmp/program.out" 2>&1 &
program=$!
pids+=("$program")

# The icon is the program's window inside trayer's panel.
icon_geometry() {
  xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ {inside=1} inside && /\("zembrel" "Zembrel"\)/ {print $(NF-1), $NF; exit}'
}
docked() {
  xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ {i=1} i && /\("zembrel" "Zembrel"\)/ {f=1} END {exit !f}'
}
wait_for 20 docked || fail "the tray icon was never docked"
# Visible means painted: the icon's blue covers part of its square in a
# screenshot of the whole screen.
check_icon_visible() {
  read -r size position <<<"$(icon_geometry)"
  size=${size%%+*}
  w=${size%x*}
  h=${size#*x}
  x=$(echo "$position" | cut -d+ -f2)
  y=$(echo "$position" | cut -d+ -f3)
  cx=$((x + w / 2))
  cy=$((y + h / 2))
  sleep 0.3
  import -window root "$1"
  blue=$(convert "$1" -crop "${w}x${h}+${x}+${y}" +repage -fuzz 12% -fill black +opaque '#2f6fb3' \
    -fill white -opaque '#2f6fb3' -colorspace gray -format '%[fx:mean]' info:)
  awk -v b="$blue" 'BEGIN {exit !(b > 0.05)}' || fail "the tray icon is not visible (blue share $blue at ${size}+${x}+${y})"
}
check_icon_visible "$out/xvfb_tray_icon.png"

xdotool mousemove "$cx" "$cy" click --repeat 2 --delay 80 1
wait_for 10 visible '^Zembrel v' || fail "a double-click on the icon did not show the main window"
sleep 0.3
import -window root "$out/xvfb_tray_window.png"
xdotool mousemove "$cx" "$cy" click --repeat 2 --delay 80 1
wait_for 10 hidden '^Zembrel v' || fail "a second double-click did not hide the main window"

shown_windows() { xdotool search --onlyvisible --class zembrel 2>/dev/null | wc -l; }
before=$(shown_windows)
xdotool mousemove "$cx" "$cy" click 3
wait_for 10 sh -c "[ \$(xdotool search --onlyvisible --class zembrel | wc -l) -gt $before ]" ||
  fail "a right click on the icon opened no menu"
sleep 0.3
import -window root "$out/xvfb_tray_menu.png"
xdotool key Down Down Down Down Down Return
wait_for 10 visible '^О программе' || fail "the menu's about item did not open the about box"
sleep 0.3
import -window root "$out/xvfb_tray_about.png"
xdotool key Escape
wait_for 10 hidden '^О программе' || fail "Escape did not close the about box"

# The tray host restarts (a panel crash, a new session of it): the icon
# comes back by itself.
kill "$tray"
wait "$tray" 2>/dev/null || true
wait_for 10 sh -c '! xwininfo -root -tree | grep -q "\"panel\": (\"panel\" \"trayer\")"' || fail "trayer did not end"
start_tray
wait_for 20 docked || fail "the tray icon did not come back when the tray restarted"
check_icon_visible "$out/xvfb_tray_icon_again.png"

kill -TERM "$program"
code=0
wait "$program" || code=$?
[ "$code" -eq 0 ] || fail "the program ended with $code after SIGTERM"
grep -q 'Успешное завершение программы, при завершении работы Windows' "$tmp/home/Zembrel.log" ||
  fail "no end-of-session line in the log"
echo "tray icon at ${size}+${x}+${y}, blue share $blue"
