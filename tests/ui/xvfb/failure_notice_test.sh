#!/usr/bin/env bash
# A failed scheduled run as a desktop user meets it, on a real X server with
# a window manager (openbox), an XEmbed tray (trayer), a session bus of the
# script's own and a real notification daemon (dunst): the notice is shown,
# the tray icon turns to its warning picture and its tooltip names the
# tasks, and the notice's default action (what a click does) brings up the
# hidden main window on the failed task; a task failing again replaces its
# notice. Without a notification service the tray's message takes its
# place, and a click on it leads to the task too. Pictures of the notice, the
# tooltip and the grid with the failed and the overdue row go to
# <build>/screenshots/failure_*.png.
# Usage: failure_notice_test.sh BUILD_FOLDER
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/xvfb_common.sh
source "$here/xvfb_common.sh"
xvfb_begin "$1" trayer xdotool xwininfo convert dbus-daemon dunst dunstctl
pictures=(failure_notice.png failure_tray_tooltip.png failure_grid.png failure_row_tooltip.png
  failure_tray_message.png)
xvfb_fresh "${pictures[@]}"

mkdir -p "$tmp/src"
echo "a file" >"$tmp/src/a.txt"
# The target's parent is a file: the folder can never be made, whoever runs
# the test (root included).
echo "not a folder" >"$tmp/blocker"
printf '[Options]\nShowLogo=0\nLanguage=1049\n' >"$ZEMBREL_HOME/Zembrel.ini"
# 1001 fails at 9:30 and is switched off (error action 0); 1002 has had no
# success for three days and warns after two; 1003 is fine; 1004 fails at
# 9:31, when the second start below finds no notification service.
cat >"$ZEMBREL_HOME/ArhTasks.bpd" <<TASKS
[1001]
Description=Документы бухгалтерии
IsActive=1
ArhPeriod_PeriodID=0
ArhPeriod_BeginTime=9:30:00
LastArh=04.01.2026 9:30:00
FileSourceMask=$tmp/src/*.*
Target=$tmp/blocker/backup/
FileMsk_Prefix=Docs_
Action=0
[1002]
Description=Почта
IsActive=1
ArhPeriod_PeriodID=0
ArhPeriod_BeginTime=21:00:00
LastArh=02.01.2026 8:00:00
AlarmAfterDays=2
FileSourceMask=$tmp/src/*.*
Target=$tmp/out/
FileMsk_Prefix=Mail_
[1003]
Description=Проекты
IsActive=1
ArhPeriod_PeriodID=0
ArhPeriod_BeginTime=21:00:00
LastArh=04.01.2026 21:00:00
FileSourceMask=$tmp/src/*.*
Target=$tmp/out/
FileMsk_Prefix=Proj_
[1004]
Description=Фото
IsActive=1
ArhPeriod_PeriodID=0
ArhPeriod_BeginTime=9:31:00
LastArh=04.01.2026 9:31:00
FileSourceMask=$tmp/src/*.*
Target=$tmp/blocker/photo/
FileMsk_Prefix=Photo_
Action=1
TASKS
log="$ZEMBREL_HOME/Zembrel.log"
xvfb_dump "$log" "$tmp/program.out" "$tmp/dunst.log" "$tmp/bus.log"

# xdotool and xwininfo end with an X error when a window they walk goes
# away under them (a tooltip, a notice): a look at the screen is taken
# again until one comes through whole.
retried() {
  local tries=10
  while ((tries-- > 0)); do
    "$@" 2>/dev/null && return 0
  done
  return 1
}
ids_of_class() { xdotool search --onlyvisible --class zembrel; }
shown() {
  local ids
  ids=$(retried ids_of_class) || true
  if [ -z "$ids" ]; then echo 0; else echo "$ids" | wc -l; fi
}
# The first visible window whose name matches.
named() { local ids; ids=$(retried xdotool search --onlyvisible --name "$1") && echo "$ids" | head -1; }

xvfb_display 1280x800
xvfb_wm
xvfb_tray

# A session bus of our own that starts no services by itself, with dunst
# as its notification service.
cat >"$tmp/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:path=$tmp/bus</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow receive_sender="*"/>
<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>
CONF
dbus-daemon --nofork --print-address=1 --config-file="$tmp/bus.conf" >"$tmp/bus.address" 2>"$tmp/bus.log" &
xvfb_track $!
wait_for 10 test -s "$tmp/bus.address" || fail "dbus-daemon did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$tmp/bus.address")
export DBUS_SESSION_BUS_ADDRESS
printf '[global]\nfont = DejaVu Sans 10\nwidth = 420\norigin = top-right\noffset = 10x50\n' >"$tmp/dunstrc"
dunst -config "$tmp/dunstrc" >"$tmp/dunst.log" 2>&1 &
dunst=$!
xvfb_track "$dunst"
wait_for 10 dunstctl is-paused || fail "dunst does not answer on the session bus"
displayed() { [ "$(dunstctl count displayed)" -ge "$1" ]; }
# Every Notify call on the bus, with its arguments.
dbus-monitor --address "$DBUS_SESSION_BUS_ADDRESS" \
  "type='method_call',interface='org.freedesktop.Notifications',member='Notify'" >"$tmp/notify.log" 2>&1 &
xvfb_track $!
wait_for 10 grep -q NameLost "$tmp/notify.log" || fail "dbus-monitor did not start"

ZEMBREL_FAKE_NOW="2026-01-05 09:29:57" "$build/zembrel" >"$tmp/program.out" 2>&1 &
program=$!
xvfb_track "$program"
# At start: the overdue task's notice. Dismissed, so that the next one is
# the failure's alone.
wait_for 20 displayed 1 || fail "the overdue task gave no notice"
wait_for 10 grep -q '\[1002\]\[W\] Нет успешного архива более 3 дн.' "$log" || fail "no overdue line in the log"
dunstctl close-all
none_displayed() { [ "$(dunstctl count displayed)" -eq 0 ]; }
wait_for 10 none_displayed || fail "dunst kept the overdue notice"
wait_for 20 grep -q '\[1001\]\[E\] Задание дезактивировано \[' "$log" || fail "the task was not switched off"
wait_for 20 displayed 1 || fail "the failure gave no notice"
xvfb_picture "$tmp/root.png" -window root
convert "$tmp/root.png" -crop "640x260+640+0" +repage "$out/failure_notice.png"

# The tray icon's warning picture has a red badge; its tooltip names both.
wait_for 20 sh -c "xwininfo -root -tree | grep -q '(\"zembrel\" \"Zembrel\")'" || fail "no tray icon"
tree=$(retried xwininfo -root -tree) || fail "xwininfo failed"
read -r size position <<<"$(echo "$tree" | awk '/"panel": \("panel" "trayer"\)/ {inside=1} inside && /\("zembrel" "Zembrel"\)/ {print $(NF-1), $NF; exit}')"
w=${size%x*}
h=${size#*x}
h=${h%%+*}
x=$(echo "$position" | cut -d+ -f2)
y=$(echo "$position" | cut -d+ -f3)
red_share() {
  import -window root "$tmp/icon.png"
  convert "$tmp/icon.png" -crop "${w}x${h}+${x}+${y}" +repage -fuzz 20% -fill black +opaque '#d32f2f' \
    -fill white -opaque '#d32f2f' -colorspace gray -format '%[fx:mean]' info:
}
badge() { awk -v r="$(red_share)" 'BEGIN {exit !(r > 0.02)}'; }
wait_for 10 badge || fail "the tray icon shows no red badge (red share $(red_share))"
before=$(shown)
xdotool mousemove $((x + w / 2)) $((y + h / 2)) sleep 0.1 mousemove $((x + w / 2 + 1)) $((y + h / 2))
tooltip_shown() { [ "$(shown)" -gt "$before" ]; }
wait_for 10 tooltip_shown || fail "hovering the tray icon showed no tooltip"
xvfb_picture "$tmp/root.png" -window root
convert "$tmp/root.png" -crop "640x200+640+0" +repage "$out/failure_tray_tooltip.png"
xdotool mousemove 100 700

# The notice's default action, as a click on it: the window comes up with
# the failed task as the current row (Enter opens the editor on it).
title='^Zembrel v'
hidden "$title" || fail "the window must start hidden"
[ "$(dunstctl count displayed)" -eq 1 ] || fail "more than the failure's notice on the screen"
dunstctl action 0
wait_for 10 visible "$title" || fail "the notice's action did not show the main window"
window=$(named "$title")
xdotool windowsize "$window" 1200 420 >/dev/null 2>&1 || true
xdotool windowactivate --sync "$window" key Return >/dev/null 2>&1 || xdotool key Return
wait_for 10 visible '^Редактирование задания № 1001$' ||
  fail "the window did not come up on task 1001"
xdotool windowactivate --sync "$(named '^Редактирование задания')" key Escape
wait_for 10 hidden '^Редактирование задания' || fail "Escape did not close the editor"

# The failed row's tooltip says when and why. The status picture is the
# first cell of the first row, below the menu, the tool bar and the header;
# the pointer goes down that column until a tooltip comes.
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
eval "$(xdotool getwindowgeometry --shell "$window")"
before=$(shown)
for dy in 100 110 120 130 140; do
  xdotool mousemove $((X + 10)) $((Y + dy)) sleep 0.1 mousemove $((X + 11)) $((Y + dy))
  if wait_for 2 tooltip_shown; then break; fi
done
tooltip_shown || fail "no tooltip on the failed row"
xvfb_picture "$tmp/root.png" -window root
convert "$tmp/root.png" -crop "1000x300+$X+$Y" +repage "$out/failure_row_tooltip.png"
# The grid with another row current (the third), so that the failed one
# shows its own colours.
xdotool mousemove $((X + 600)) $((Y + 250))
tooltip_gone() { [ "$(shown)" -le "$before" ]; }
wait_for 10 tooltip_gone ||
  fail "the row's tooltip did not go"
xdotool mousemove $((X + 300)) $((Y + dy + 40)) click 1 mousemove $((X + 600)) $((Y + 250))
xvfb_picture "$out/failure_grid.png" -frame -window "$window"

# 1004 run by hand twice and failing twice: its second notice replaces the
# first (Notify's replaces_id), so a task that keeps failing leaves one
# notice on the screen, not a pile.
failures_of_1004() { grep -c '\[1004\]\[E\] Ошибка при выполнении' "$log" || true; }
notices_of_1004() { grep -c 'string "Задание 1004 (Фото): ошибка"' "$tmp/notify.log" || true; }
on_screen=$(dunstctl count displayed)
for run in 1 2; do
  # The first time from 1003, the current row, down to 1004.
  keys=(ctrl+e)
  [ "$run" -eq 1 ] && keys=(Down ctrl+e)
  xdotool windowactivate --sync "$window" key "${keys[@]}" >/dev/null 2>&1 || true
  wait_for 10 visible '^Подтверждение' || fail "running 1004 asked nothing"
  xdotool windowactivate --sync "$(named '^Подтверждение')" key Return
  wait_for 20 sh -c "[ \$(grep -c 'string \"Задание 1004 (Фото): ошибка\"' '$tmp/notify.log') -ge $run ]" ||
    fail "run $run of 1004 gave no notice"
done
# The log is written in batches: the notice can come before its line.
two_failures_logged() { [ "$(failures_of_1004)" -ge 2 ]; }
wait_for 10 two_failures_logged || true
[ "$(failures_of_1004)" -eq 2 ] || fail "1004 did not fail twice"
[ "$(notices_of_1004)" -eq 2 ] || fail "not two notices of 1004"
# The uint32 after the program's name is replaces_id: 0 first, then the
# first notice's number.
replaces=$(awk '/member=Notify/ {getline; getline; print $2}' "$tmp/notify.log" | tail -2 | tr '\n' ' ')
read -r first second <<<"$replaces"
if [ "$first" != 0 ] || [ "$second" = 0 ]; then
  fail "the second notice did not replace the first (replaces_id $replaces)"
fi
wait_for 10 sh -c "[ \$(dunstctl count displayed) -eq $((on_screen + 1)) ]" ||
  fail "dunst shows $(dunstctl count displayed) notices, $on_screen before 1004 ran"

code=0
xvfb_end "$program" || code=$?
[ "$code" -eq 0 ] || fail "the program ended with $code after SIGTERM"

# Without a notification service on the bus the tray's own message is the
# notice; a click on it leads to the task as well.
xvfb_end "$dunst" || true
wait_for 10 sh -c '! dunstctl is-paused' || fail "dunst did not end"
hidden "$title" || fail "a window is left over from the first start"
ZEMBREL_FAKE_NOW="2026-01-05 09:30:57" "$build/zembrel" >"$tmp/program.out" 2>&1 &
program=$!
xvfb_track "$program"
wait_for 20 sh -c "xwininfo -root -tree | grep -q '(\"zembrel\" \"Zembrel\")'" || fail "no tray icon at the second start"
idle=$(shown)
wait_for 20 grep -q '\[1004\]\[E\] Задание будет отложено по расписанию' "$log" || fail "1004 did not fail"
message_shown() { [ "$(shown)" -gt "$idle" ]; }
wait_for 10 message_shown || fail "no tray message without a notification service"
xvfb_picture "$tmp/root.png" -window root
convert "$tmp/root.png" -crop "640x260+640+0" +repage "$out/failure_tray_message.png"
balloon=$(retried ids_of_class | tail -1)
eval "$(xdotool getwindowgeometry --shell "$balloon")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
wait_for 10 visible "$title" || fail "a click on the tray message did not show the main window"
window=$(named "$title")
xdotool windowactivate --sync "$window" key Return >/dev/null 2>&1 || xdotool key Return
wait_for 10 visible '^Редактирование задания № 1004$' || fail "the window did not come up on task 1004"
xdotool windowactivate --sync "$(named '^Редактирование задания')" key Escape
wait_for 10 hidden '^Редактирование задания' || fail "Escape did not close the editor"
code=0
xvfb_end "$program" || code=$?
[ "$code" -eq 0 ] || fail "the second start ended with $code after SIGTERM"
xvfb_made "${pictures[@]}"
