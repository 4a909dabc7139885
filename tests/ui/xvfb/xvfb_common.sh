# shellcheck shell=bash
# What the scripts in this folder share, sourced by each of them (it is no
# test itself): an X server of the script's own on a free display, a window
# manager, home and XDG folders of its own, the screenshot folder, and a
# cleanup that ends only the processes the script started, by PID, last
# started first.
#
#   here=$(cd "$(dirname "$0")" && pwd)
#   source "$here/xvfb_common.sh"
#   xvfb_begin "$1" TOOL...     # checks the tools; sets build, out, tmp
#   xvfb_display 1280x1024      # Xvfb, DISPLAY exported
#   xvfb_wm                     # openbox, once it manages the screen
set -euo pipefail

xvfb_pids=()
xvfb_dumps=()

# xvfb_begin BUILD_FOLDER TOOL...: the tools the script needs besides the
# X server's own must be there. Sets build, out (the screenshots) and tmp
# (removed at the end), and points HOME, the XDG folders and ZEMBREL_HOME
# into tmp.
xvfb_begin() {
  build=$(cd "$1" && pwd)
  shift
  local tool
  for tool in Xvfb xauth mcookie xprop openbox import identify "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "$tool is not installed" >&2
      exit 1
    fi
  done
  out="$build/screenshots"
  mkdir -p "$out"
  rm -f "$out/$(basename "$0" .sh)_failure.png"
  tmp=$(mktemp -d)
  trap xvfb_cleanup EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
  mkdir -p "$tmp/user" "$tmp/config" "$tmp/data" "$tmp/run" "$tmp/home"
  chmod 700 "$tmp/run"
  export HOME="$tmp/user" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" XDG_RUNTIME_DIR="$tmp/run"
  export ZEMBREL_HOME="$tmp/home" QT_QPA_PLATFORM=xcb
  # Sanitizer builds: what the libraries we did not build keep for the life
  # of the process is theirs, suppressed by library.
  local supp
  supp="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../sanitizers" && pwd)/lsan.supp"
  export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
}

xvfb_cleanup() {
  local i
  for ((i = ${#xvfb_pids[@]} - 1; i >= 0; i--)); do
    kill "${xvfb_pids[i]}" 2>/dev/null || true
    wait "${xvfb_pids[i]}" 2>/dev/null || true
  done
  rm -rf "$tmp"
}

# xvfb_track PID: a process the script started, ended at exit.
xvfb_track() { xvfb_pids+=("$1"); }

# xvfb_end PID [SIGNAL]: ends a tracked process (SIGTERM by default) and
# returns its exit status.
xvfb_end() {
  local code=0 kept=() p
  kill "-${2:-TERM}" "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || code=$?
  for p in "${xvfb_pids[@]}"; do [ "$p" = "$1" ] || kept+=("$p"); done
  xvfb_pids=("${kept[@]}")
  return "$code"
}

# xvfb_dump FILE...: shown when the script fails (logs, program output).
xvfb_dump() { xvfb_dumps+=("$@"); }

# fail MESSAGE: says why, keeps a picture of the screen as
# <script>_failure.png, shows the files given to xvfb_dump, and exits.
fail() {
  echo "FAIL: $*" >&2
  if [ -n "${DISPLAY:-}" ]; then
    import -window root "$out/$(basename "$0" .sh)_failure.png" 2>/dev/null || true
  fi
  local f
  for f in "${xvfb_dumps[@]}"; do
    echo "--- $f" >&2
    cat "$f" >&2 2>/dev/null || true
  done
  exit 1
}

# wait_for SECONDS COMMAND...: runs the command until it succeeds; fails
# once the seconds are over.
wait_for() {
  local end=$((${EPOCHREALTIME//[.,]/} + $1 * 1000000))
  shift
  until "$@" >/dev/null 2>&1; do
    [ "${EPOCHREALTIME//[.,]/}" -lt "$end" ] || return 1
    sleep 0.05
  done
}

# xvfb_display WIDTHxHEIGHT: Xvfb on the first free display (the server
# chooses it and holds it, so scripts run side by side never share one),
# open only to clients holding the script's cookie.
xvfb_display() {
  local cookie
  cookie=$(mcookie)
  export XAUTHORITY="$tmp/Xauthority"
  : >"$XAUTHORITY"
  # The server reads every cookie of its file, whatever display it is filed
  # under; clients look theirs up by the display it chose.
  xauth -q add :0 . "$cookie"
  # -noreset: the server would reset when its last client leaves (the probe
  # below), and a window manager that connects during the reset is refused.
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset -auth "$XAUTHORITY" 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
  xvfb_track $!
  xvfb_dump "$tmp/xvfb.log"
  wait_for 30 test -s "$tmp/display" || fail "Xvfb did not start"
  DISPLAY=":$(head -1 "$tmp/display")"
  export DISPLAY
  xauth -q add "$DISPLAY" . "$cookie"
  # The display number can be out before the server takes clients on a
  # busy machine; a window manager started then gives up at once.
  wait_for 30 sh -c 'xprop -root >/dev/null 2>&1' || fail "Xvfb does not answer on $DISPLAY"
}

# xvfb_wm: openbox, waited for until it manages the screen.
xvfb_wm() {
  openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
  xvfb_track $!
  xvfb_dump "$tmp/openbox.log"
  wait_for 20 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox did not start"
}

# xvfb_tray: an XEmbed tray panel (trayer) at the top right, waited for
# until it is on the screen; its PID in $tray, its output in
# $tmp/trayer.log (appended, for a tray started again).
xvfb_tray() {
  trayer --edge top --align right --widthtype request --height 32 --SetDockType true --transparent false \
    --tint 0xdddddd >>"$tmp/trayer.log" 2>&1 &
  tray=$!
  xvfb_track "$tray"
  wait_for 10 sh -c 'xwininfo -root -tree | grep -q "\"panel\": (\"panel\" \"trayer\")"' || fail "trayer did not start"
}

# Windows on the screen: visible TITLE_PATTERN finds one, hidden finds none
# (xdotool says so with its exit code); shown_windows counts the program's.
visible() { xdotool search --onlyvisible --name "$1"; }
hidden() { ! xdotool search --onlyvisible --name "$1"; }
shown_windows() { xdotool search --onlyvisible --class zembrel 2>/dev/null | wc -l; }
more_shown_than() { [ "$(shown_windows)" -gt "$1" ]; }

# xvfb_fresh NAME...: pictures (names or patterns in the screenshot folder)
# the script makes; those of an earlier run are removed first, so that
# xvfb_made sees only this run's.
xvfb_fresh() {
  local name
  for name in "$@"; do
    # shellcheck disable=SC2086  # the name may be a pattern
    rm -f "$out"/$name
  done
}

# xvfb_made NAME...: each name or pattern matches a picture that is not
# empty.
xvfb_made() {
  local name file found
  for name in "$@"; do
    found=
    # shellcheck disable=SC2086
    for file in "$out"/$name; do
      [ -s "$file" ] && found=1
    done
    [ -n "$found" ] || fail "no picture $name in $out"
  done
}

# xvfb_picture FILE IMPORT_ARGS...: a picture (import -window root, or
# -frame -window ID) taken once the screen has settled: two grabs in a row
# alike, or the last one after ten seconds.
xvfb_picture() {
  local file=$1
  shift
  xvfb_last_grab=
  rm -f "$tmp/picture.png"
  wait_for 10 xvfb_grab_settled "$@" || true
  [ -s "$tmp/picture.png" ] || fail "no picture for $file (import $*)"
  mv "$tmp/picture.png" "$file"
}
xvfb_grab_settled() {
  local previous=$xvfb_last_grab
  import "$@" "$tmp/picture.png"
  xvfb_last_grab=$(identify -format '%#' "$tmp/picture.png")
  [ "$xvfb_last_grab" = "$previous" ]
}
