#!/usr/bin/env bash
# The task editor's pages, the wizard's panels and the mask dialogs on a real
# X server with a window manager (Xvfb and openbox): the layout checks of the
# window tests, and one picture per page in <build>/screenshots.
# Usage: editor_screenshots_test.sh BUILD_FOLDER
set -euo pipefail
build=$(cd "$1" && pwd)
for tool in xvfb-run openbox; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed: no screenshots" >&2
    exit 1
  fi
done
out="$build/screenshots"
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/run"
chmod 700 "$tmp/run"
export HOME="$tmp/user" XDG_RUNTIME_DIR="$tmp/run"
export ZEMBREL_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=xcb

# Inside the X server: the window manager first, then the tests; openbox is
# ended by its own PID.
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash -c '
  openbox --sm-disable >"$0/openbox.log" 2>&1 &
  wm=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.05
  done
  rc=0
  "$1/ui_tests" --gtest_filter="EditorScreens*" || rc=$?
  kill "$wm" 2>/dev/null || true
  wait "$wm" 2>/dev/null || true
  exit $rc
' "$tmp" "$build"
for n in $(seq -w 0 11); do test -s "$out/editor_page$n.png"; done
for n in $(seq 1 7); do test -s "$out/wizard_panel$n.png"; done
test -s "$out/mask_editor.png"
test -s "$out/mask_picker.png"
