#!/bin/bash
# spframe-tool view in a real window under a virtual X server.
#   e2e_view.sh TOOL EXAMPLES_DIR SHOTS_DIR
# Exit status: 0 passed, 1 failed, 77 skipped (no Xvfb, xdotool, xdpyinfo or xwd).
#
# 1. The view of the portal run opens; a drag with the left button changes the
#    picture (a screen dump before and after, kept in SHOTS_DIR); Esc closes the
#    window and the command ends with status 0.
# 2. Opened again, the window is closed as a window manager closes it
#    (WM_DELETE_WINDOW): status 0 again.
#
# Every wait is for a condition (a window, a changed picture, the end of the
# command); the only bound is a safety far beyond any slowness.

set -u
tool=$1
examples=$2
shots=$3
patience=3600  # looks every 0.05 s: 3 minutes
for program in Xvfb xdotool xdpyinfo xwd; do
  command -v "$program" >/dev/null || { echo "skipped: $program is not installed"; exit 77; }
done
scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$scratch/stderr" ] && cat "$scratch/stderr"; exit 1; }
mkdir -p "$shots"

. "$(dirname "${BASH_SOURCE[0]}")/xvfb_server.sh"

start_view() {
  rm -f "$scratch/status"
  (cd "$scratch" && env -u QT_QPA_PLATFORM "$tool" view portal.spf </dev/null \
     >"$scratch/stdout" 2>"$scratch/stderr"; echo $? >"$scratch/status") &
  pids+=("$!")
}

wait_for_end() {
  for _ in $(seq "$patience"); do
    [ -f "$scratch/status" ] && return 0
    sleep 0.05
  done
  fail "the view did not end within 3 minutes"
}

# A dump of window $1 into $2 (X window dump format).
dump() { xwd -silent -id "$1" -out "$2"; }

# Sends WM_DELETE_WINDOW to window $1, as the close box of a window manager does.
close_window() { python3 "$(dirname "${BASH_SOURCE[0]}")/wm_delete_window.py" "$1"; }

start_server view 1280x900x24
cp "$examples/portal.spf" "$scratch/"
cp "$examples/portal-out/femkek.txt" "$scratch/"
title="portal.spf - spframe-tool view"

start_view
main=$(window_named "$title" "$scratch/status") || fail "no window $title"
# The first picture: two dumps in a row alike once the window has painted.
previous=""
for _ in $(seq "$patience"); do
  dump "$main" "$shots/view-opened.xwd" || fail "no dump of the window"
  current=$(md5sum <"$shots/view-opened.xwd")
  [ "$current" = "$previous" ] && break
  previous=$current
  sleep 0.05
done
xdotool windowfocus --sync "$main"
xdotool mousemove --window "$main" 300 400 mousedown 1 mousemove --window "$main" 340 410 \
  mousemove --window "$main" 380 420 mouseup 1
turned=0
for _ in $(seq "$patience"); do
  dump "$main" "$shots/view-turned.xwd" || fail "no dump of the window"
  cmp -s "$shots/view-opened.xwd" "$shots/view-turned.xwd" || { turned=1; break; }
  sleep 0.05
done
[ "$turned" = 1 ] || fail "a drag did not change the picture"
echo "passed: the view opens and a drag turns the picture (dumps in $shots)"
xdotool key --window "$main" Escape
wait_for_end
[ "$(cat "$scratch/status")" = 0 ] || fail "exit status $(cat "$scratch/status") after Esc"
echo "passed: Esc closes the view with status 0"

start_view
main=$(window_named "$title" "$scratch/status") || fail "no window $title the second time"
close_window "$main" || fail "the close message was not sent"
wait_for_end
[ "$(cat "$scratch/status")" = 0 ] || fail "exit status $(cat "$scratch/status") after a close"
echo "passed: the window manager's close ends the view with status 0"
