#!/usr/bin/env bash
# The real program on a real X server with a window manager (Xvfb and
# openbox): it starts hidden with a sample home folder, a second start makes
# its main window appear, and pictures of the window with a running task go
# to <build>/screenshots. Ends the program with SIGTERM, as a session does.
# Usage: main_window_test.sh BUILD_FOLDER
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/xvfb_common.sh
source "$here/xvfb_common.sh"
xvfb_begin "$1" xdotool convert
pictures=(main_window_running.png main_window_menu.png main_grid_1600.png)
xvfb_fresh "${pictures[@]}"

mkdir -p "$tmp/src/docs" "$tmp/src/mail" "$tmp/out"
# Two hundred files packed a fifth of a second apart: the run lasts long
# enough to be seen running.
for i in $(seq 100 299); do echo "document $i" >"$tmp/src/docs/report_$i.txt"; done
echo "mail" >"$tmp/src/mail/inbox.mbox"

# Language: the checks read the built-in Russian texts.
cat >"$ZEMBREL_HOME/Zembrel.ini" <<INI
[Options]
Language=1049
ShowLogo=0
ShowTryIcon=0
INI
cat >"$ZEMBREL_HOME/ArhTasks.bpd" <<TASKS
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
TASKS
log="$ZEMBREL_HOME/Zembrel.log"
xvfb_dump "$log" "$tmp/first.out" "$tmp/second.out"

xvfb_display 1680x1050
xvfb_wm
"$build/zembrel" >"$tmp/first.out" 2>&1 &
first=$!
xvfb_track "$first"
wait_for 15 grep -q "Начало выполнения задания" "$log" || fail "no task started"
grep -q "\[1001\]\[I\] Начало выполнения задания" "$log" || fail "the task planned at start did not start"
title='^Zembrel v2.5$'
hidden "$title" >/dev/null 2>&1 || fail "the window must start hidden"
# A second start ends at once and wakes the first one; until the first one
# listens it wakes nobody, so it is tried again.
window=
for _ in $(seq 50); do
  "$build/zembrel" >"$tmp/second.out" 2>&1 || fail "the second start failed"
  if wait_for 1 visible "$title"; then
    window=$(visible "$title" | sed -n 1p)
    break
  fi
done
[ -n "$window" ] || fail "the window did not appear"
kill -0 "$first" || fail "the first instance ended"
xvfb_picture "$out/main_window_running.png" -frame -window "$window"

# The main menu "Действия" open over the grid: a click on its title opens
# one more window of the program, the menu.
before=$(shown_windows)
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
xdotool mousemove --window "$window" 100 10 click 1
wait_for 10 more_shown_than "$before" || fail "a click on the menu title opened no menu"
xvfb_picture "$tmp/root.png" -window root
eval "$(xdotool getwindowgeometry --shell "$window")"
convert "$tmp/root.png" -crop "800x520+$((X > 20 ? X - 20 : 0))+$((Y > 40 ? Y - 40 : 0))" +repage \
  "$out/main_window_menu.png"
xdotool key Escape

# 1600 pixels wide: the text columns take the width, no empty last column.
xdotool windowsize --sync "$window" 1600 640 >/dev/null 2>&1 || xdotool windowsize "$window" 1600 640
wide() { eval "$(xdotool getwindowgeometry --shell "$window")" && [ "$WIDTH" -eq 1600 ]; }
wait_for 10 wide || fail "the window did not take 1600 pixels"
xvfb_picture "$out/main_grid_1600.png" -frame -window "$window"
xvfb_end "$first" || true
grep -q "Успешное завершение программы, при завершении работы Windows" "$log" || fail "no orderly end"
xvfb_made "${pictures[@]}"
