#!/usr/bin/env bash
# A second start for real, on an X server with a window manager: started
# while the first one still shows its splash, it waits until the first one
# listens and wakes it; the first one asks its tray password and, given the
# right one, shows its window and keeps running (the second start is long
# gone by then). SIGTERM then ends it with exit code 0.
# Usage: second_start_test.sh BUILD_FOLDER
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/xvfb_common.sh
source "$here/xvfb_common.sh"
xvfb_begin "$1" xdotool
# The checks read the built-in Russian texts (window captions).
# The tray password "Secret" in its stored form (each byte ^ 0x5A ^ its
# position from 1).
stored=$(python3 -c 'print("{zem-hex}" + bytes(b ^ 0x5A ^ (i + 1) for i, b in enumerate(b"Secret")).hex())')
printf '[Options]\nShowLogo=1\nLanguage=1049\nPopUpPassword=%s\n' "$stored" >"$ZEMBREL_HOME/Zembrel.ini"
xvfb_dump "$ZEMBREL_HOME/Zembrel.log" "$tmp/first.out" "$tmp/second.out"

xvfb_display 1024x768
xvfb_wm

# No session bus and no tray: the window comes back only through a second
# start.
env -u DBUS_SESSION_BUS_ADDRESS "$build/zembrel" >"$tmp/first.out" 2>&1 &
first=$!
xvfb_track "$first"
splash() { xdotool search --onlyvisible --class zembrel; }
wait_for 20 splash || fail "the first start showed no splash"

"$build/zembrel" >"$tmp/second.out" 2>&1 &
second=$!
xvfb_track "$second"
wait_for 20 visible 'Ввод пароля' || fail "the woken first start asked no password"
grep -q "is still starting on the home folder $ZEMBREL_HOME; waiting for it" "$tmp/second.out" ||
  fail "the second start did not come while the first was starting"
code=0
wait "$second" || code=$?
[ "$code" = 0 ] || fail "the second start ended with $code"
grep -q "it was woken up" "$tmp/second.out" || fail "the second start does not say it woke the first"

xdotool search --onlyvisible --name 'Ввод пароля' windowactivate --sync 2>/dev/null || true
xdotool type --delay 30 secret
xdotool key Return
wait_for 20 visible '^Zembrel v' || fail "the right password did not show the main window"
kill -0 "$first" 2>/dev/null || fail "the first start died after the password"

code=0
xvfb_end "$first" || code=$?
[ "$code" = 0 ] || fail "SIGTERM ended the program with $code"
grep -q "Успешное завершение программы" "$ZEMBREL_HOME/Zembrel.log" || fail "no end line in the log"
echo "second start: woken after the splash, password asked, window shown, first start alive"
