#!/usr/bin/env bash
# The real program on a real X server with a window manager (Xvfb and
# openbox): it starts hidden with a sample home folder, a second start makes
# its main window appear, and pictures of the window with a running task go
# to <build>/screenshots. Ends the program with SIGTERM, as a session does.
# Usage: main_window_test.sh BUILD_FOLDER
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
for tool in xvfb-run openbox xdotool xprop import; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed" >&2
    exit 1
  fi
done
out="$build/screenshots"
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/run" "$tmp/home" "$tmp/src/docs" "$tmp/src/mail" "$tmp/out" "$tmp/config" "$tmp/data"
chmod 700 "$tmp/run"
# Two hundred files packed a fifth of a second apart: the run lasts long
# enough to be seen running.
for i in $(seq 100 299); do echo "document $i" >"$tmp/src/docs/report_$i.txt"; done
echo "mail" >"$tmp/src/mail/inbox.mbox"

# Language: the checks read the built-in Russian texts.
cat >"$tmp/home/Zembrel.ini" <<EOF
[Options]
Language=1049
ShowLogo=0
ShowTryIcon=0
EOF
cat >"$tmp/home/ArhTasks.bpd" <<EOF
[1001]
Description=Документы отдела
IsActive=1
ArhPeriod_PeriodID=4
FileSourceMask=$tmp/src/docs/*.*
Target=$tmp/out/
FileMsk_Prefix=Docs_
FileMsk_ArhDateFormat=yyyy_mm_dd
StopOnAfterFile=200
Target2=$tmp/out/copy/
CopyToFtp=1
DeleteWhenArhivMoreThan=10
[1002]
Description=Почта
IsActive=1
ArhPeriod_PeriodID=0
ArhPeriod_BeginTime=23:30:00
ArhStartDate=01.01.2020
FileSourceMask=$tmp/src/mail/*.mbox
Target=$tmp/out/
FileMsk_Prefix=Mail_
FileMsk_ArhDateFormat=yyyy_mm
DeleteWhenArhivMoreThan=3
[1003]
Description=После документов
IsActive=1
ArhPeriod_PeriodID=6
ExecuteAfter=1001
FileSourceMask=$tmp/src/*.*
Target=$tmp/out/
FileMsk_Prefix=All_
[1004]
Description=Старые проекты (не активно)
IsActive=0
ArhPeriod_PeriodID=0
FileSourceMask=$tmp/src/*.*
Target=$tmp/out/
FileMsk_Prefix=Old_
DeleteFileAfterZip=1
EOF

export HOME="$tmp/user" XDG_RUNTIME_DIR="$tmp/run" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data"
export ZEMBREL_HOME="$tmp/home" QT_QPA_PLATFORM=xcb
# The sanitizer build: libraries we did not build leak at the end.
export LSAN_OPTIONS="suppressions=$here/../../sanitizers/lsan.supp:print_suppressions=0"

xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash -c '
  set -euo pipefail
  tmp=$0 build=$1 out=$2
  openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
  wm=$!
  for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.05
  done
  "$build/zembrel" >"$tmp/first.out" 2>&1 &
  first=$!
  finish() {
    kill "$first" 2>/dev/null || true
    wait "$first" 2>/dev/null || true
    kill "$wm" 2>/dev/null || true
    wait "$wm" 2>/dev/null || true
  }
  trap finish EXIT
  log() { cat "$tmp/home/Zembrel.log" 2>/dev/null || true; }
  for _ in $(seq 300); do log | grep -q "Начало выполнения задания" && break; sleep 0.05; done
  log | grep -q "\[1001\]\[I\] Начало выполнения задания" || { echo "the task planned at start did not start"; log; exit 1; }
  if xdotool search --onlyvisible --name "^Zembrel v2.5$" >/dev/null 2>&1; then
    echo "the window must start hidden"; exit 1
  fi
  # A second start ends at once and wakes the first one; until the first
  # one listens it wakes nobody, so it is tried again.
  window=
  for _ in $(seq 50); do
    "$build/zembrel" >"$tmp/second.out" 2>&1 || { echo "the second start failed"; cat "$tmp/second.out"; exit 1; }
    for _ in $(seq 10); do
      window=$(xdotool search --onlyvisible --name "^Zembrel v2.5$" 2>/dev/null | head -1 || true)
      [ -n "$window" ] && break 2
      sleep 0.1
    done
  done
  [ -n "$window" ] || { echo "the window did not appear"; exit 1; }
  kill -0 "$first" || { echo "the first instance ended"; exit 1; }
  # Let the window settle and the grid repaint the progress of the run.
  sleep 1
  import -frame -window "$window" "$out/main_window_running.png"
  # The main menu "Действия" open over the grid: a click on its title.
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
  xdotool mousemove --window "$window" 100 10 click 1
  sleep 0.5
  import -window root "$tmp/root.png"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  convert "$tmp/root.png" -crop "800x520+$((X > 20 ? X - 20 : 0))+$((Y > 40 ? Y - 40 : 0))" +repage "$out/main_window_menu.png"
  xdotool key Escape
  kill -TERM "$first"
  wait "$first" || true
  first=
  log | grep -q "Успешное завершение программы, при завершении работы Windows" || { echo "no orderly end"; log; exit 1; }
' "$tmp" "$build" "$out"
ls "$out/main_window_running.png" "$out/main_window_menu.png" >/dev/null
