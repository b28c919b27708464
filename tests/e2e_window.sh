#!/bin/bash
# The real window under a virtual X server, driven by synthetic keys.
#   e2e_window.sh BINARY DATA_DIR RUN_HOLD_LIBRARY
# Exit status: 0 passed, 1 failed, 77 skipped (no Xvfb, xdotool or xdpyinfo).
#
# 1. A missing file name brings the stop box; OK leads back to the prompt; the
#    portal model then runs to the end: exit status 0, the four files closed with
#    1A, the report equal to the expected one.
# 2. The X server dies while the box of an inconsistent system is up: the run
#    still closes its files (each ends with 1A) and exits with status 0.
# 3. The window is closed (WM_DELETE_WINDOW, as a window manager sends it) while
#    the prompt waits, and again while a message box is up: each run ends at
#    once with status 0 and writes no file.
# 4. Under openbox (when installed), with its own theme and with an 11-pixel
#    border, the frame opens at (22, 22) with the outer size 648 x 459, or exactly
#    what the screen in the frame needs where 648 x 459 is larger in either
#    direction.
# 5. The window is closed during the analysis of a 2,730-node model (made by
#    frame_model_gen, when it has been built) while the run is held at its first
#    write into fem.txt (the preloaded run_hold library): the run ends before the
#    report with status 0 and every file closed.
# 6. A file-size limit reached while the work files are written: the stop box
#    "解けません"; once it is dismissed the run ends with status 0, the work file
#    at the limit without its 1A, the files not yet written closed with theirs.
#
# Every wait is for a condition (a window, a file, a held run); the only bound is
# a safety far beyond any slowness, which turns a hang into a failure.

set -u
binary=$1
data=$2/conformance
run_hold=${3:-}
# Looks at a condition every 0.05 s, at most this many times (3 minutes).
patience=3600
for tool in Xvfb xdotool xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -x "$binary" ] || { echo "FAIL: $binary has not been built"; exit 1; }
scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$run/stderr" ] && cat "$run/stderr"; exit 1; }

. "$(dirname "${BASH_SOURCE[0]}")/xvfb_server.sh"

# Starts the program in a new scratch folder $2 holding the model of case $1; sets
# run and program_pid. Further arguments are settings for env.
start_program() {
  run=$scratch/runs/$2
  mkdir -p "$run"
  cp "$data/$1/model.spf" "$run/"
  (cd "$run" && env -u QT_QPA_PLATFORM "${@:3}" "$binary" </dev/null >"$run/stdout" 2>"$run/stderr" 3>&- 4>&-
   echo $? >"$run/status") &
  program_pid=$!
  pids+=("$program_pid")
}


type_into() {
  xdotool windowfocus --sync "$1" && xdotool type --delay 50 "$2" && xdotool key Return
}

wait_for_end() {
  for _ in $(seq "$patience"); do
    [ -f "$run/status" ] && return 0
    sleep 0.05
  done
  fail "the program did not end within 3 minutes"
}

check_closed_files() {
  local status
  status=$(cat "$run/status")
  [ "$status" = 0 ] || fail "exit status $status"
  for name in fem.txt femprt.txt femrot.txt femkek.txt; do
    [ -f "$run/$name" ] || fail "$name was not written"
    [ "$(tail -c1 "$run/$name" | od -An -tx1 | tr -d ' ')" = 1a ] || fail "$name does not end with 1A"
  done
}

same_as_expected() {
  cmp "$run/$2" "$data/$1/expected/$2" || fail "$2 differs from the expected $1 output"
}

# Sends WM_DELETE_WINDOW to window $1, as the close box of a window manager does.
close_window() { python3 "$(dirname "${BASH_SOURCE[0]}")/wm_delete_window.py" "$1"; }

caption_error=$(printf '\xe3\x82\xa8\xe3\x83\xa9\xe3\x83\xbc')  # エラー

start_server one
start_program tiny-portal missing-then-portal
main=$(window_named QUOLMAR) || fail "no window QUOLMAR"
type_into "$main" missing.spf
box=$(window_named "$caption_error") || fail "no message box for a missing file"
xdotool windowfocus --sync "$box" && xdotool key Return
type_into "$main" model.spf
wait_for_end
check_closed_files
same_as_expected tiny-portal femkek.txt
echo "passed: a missing name, then the portal model"

start_server two
start_program inconsistent-axial display-lost
main=$(window_named QUOLMAR) || fail "no window QUOLMAR"
type_into "$main" model.spf
window_named "$caption_error" >/dev/null || fail "no message box for the inconsistent system"
kill "$server_pid"
wait_for_end
check_closed_files
same_as_expected inconsistent-axial fem.txt
echo "passed: the display went away during the message box"

if ! command -v python3 >/dev/null; then
  echo "skipped: closing the window (python3 is not installed)"
  exit 0
fi

start_server three
start_program tiny-portal closed-at-prompt
main=$(window_named QUOLMAR) || fail "no window QUOLMAR"
close_window "$main" || fail "the close message was not sent"
wait_for_end
[ "$(cat "$run/status")" = 0 ] || fail "exit status $(cat "$run/status") after a close"
ls "$run"/fem*.txt >/dev/null 2>&1 && fail "files were written after a close at the prompt"
echo "passed: closing the window at the prompt"

start_program tiny-portal closed-under-box
main=$(window_named QUOLMAR) || fail "no window QUOLMAR"
type_into "$main" missing.spf
window_named "$caption_error" >/dev/null || fail "no message box for a missing file"
close_window "$main" || fail "the close message was not sent"
wait_for_end
[ "$(cat "$run/status")" = 0 ] || fail "exit status $(cat "$run/status") after a close"
echo "passed: closing the window while a message box is up"

# The outer geometry "left top width height" of window $1: its client area grown
# by the frame extents that the window manager reports.
outer_geometry() {
  local extents x y w h
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ,)
  [ -n "$extents" ] || return 1
  read -r l r t b <<<"$extents"
  x=$(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left X: *//p')
  y=$(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left Y: *//p')
  w=$(xwininfo -id "$1" | sed -n 's/.*Width: *//p')
  h=$(xwininfo -id "$1" | sed -n 's/.*Height: *//p')
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

# The outer size the window should open at in a frame of l r t b: 648 x 459, or
# exactly the screen in its frame where 648 x 459 is larger in either direction.
expected_outer() {
  local w=$((640 + $1 + $2)) h=$((432 + $3 + $4))
  if [ 648 -gt "$w" ] || [ 459 -gt "$h" ]; then echo "$w $h"; else echo "648 459"; fi
}

# An openbox configuration whose windows have no title bar and keep an 11-pixel
# border: a frame wider than usual (662 pixels across) and lower (454 pixels).
write_wide_theme() {
  mkdir -p "$scratch/wide/themes/Wide/openbox-3"
  printf 'border.width: 11\n' >"$scratch/wide/themes/Wide/openbox-3/themerc"
  cat >"$scratch/wide/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <theme><name>Wide</name><keepBorder>yes</keepBorder></theme>
  <applications><application class="*"><decor>no</decor></application></applications>
</openbox_config>
XML
}

# Under a window manager the frame opens at (22, 22) with the size above: once
# with openbox's own theme, once with the wide border.
if command -v openbox >/dev/null && command -v xprop >/dev/null && command -v xwininfo >/dev/null; then
  write_wide_theme
  for theme in usual wide; do
    start_server "framed-$theme"
    if [ "$theme" = wide ]; then
      XDG_DATA_HOME=$scratch/wide openbox --config-file "$scratch/wide/rc.xml" >/dev/null 2>&1 &
    else
      openbox >/dev/null 2>&1 &
    fi
    pids+=("$!")
    for _ in $(seq "$patience"); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      sleep 0.05
    done
    start_program tiny-portal "framed-$theme"
    main=$(window_named QUOLMAR) || fail "no window QUOLMAR under openbox ($theme frame)"
    want=
    for _ in $(seq "$patience"); do
      read -r l r t b < <(xprop -id "$main" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ,)
      if [ -n "${b:-}" ]; then
        want="22 22 $(expected_outer "$l" "$r" "$t" "$b")"
        [ "$(outer_geometry "$main")" = "$want" ] && break
      fi
      sleep 0.05
    done
    [ "$(outer_geometry "$main")" = "${want:-framed}" ] ||
      fail "outer geometry $(outer_geometry "$main"), expected ${want:-a frame} ($theme frame)"
    if [ "$theme" = wide ]; then
      [ "$want" = "22 22 662 454" ] || fail "the wide theme gave the frame $l $r $t $b"
    fi
    close_window "$main" || fail "the close message was not sent"
    wait_for_end
    echo "passed: the opening geometry under a window manager ($theme frame)"
  done
else
  echo "skipped: the opening geometry under a window manager (no openbox)"
fi

generator=$(dirname "$binary")/bench/frame_model_gen
if [ ! -x "$generator" ] || [ ! -f "$run_hold" ]; then
  echo "skipped: closing during the analysis (frame_model_gen or run_hold has not been built)"
  exit 0
fi
data=$scratch/models
mkdir -p "$data/long"
"$generator" 12 13 14 "$data/long/model.spf" >/dev/null || fail "frame_model_gen failed"
# A file-size limit (6. above).
if ! command -v prlimit >/dev/null; then
  echo "skipped: a file-size limit in the window (prlimit is not installed)"
else
  mkdir -p "$data/limited"
  "$generator" 4 4 9 "$data/limited/model.spf" >/dev/null || fail "frame_model_gen failed"
  start_server limited
  start_program limited file-size-limit prlimit --fsize=65536
  main=$(window_named QUOLMAR) || fail "no window QUOLMAR"
  type_into "$main" model.spf
  box=$(window_named "$caption_error") || fail "no message box for the file-size limit"
  xdotool windowfocus --sync "$box" && xdotool key Return
  wait_for_end
  [ "$(cat "$run/status")" = 0 ] || fail "exit status $(cat "$run/status") at the file-size limit"
  [ "$(tail -c1 "$run/femprt.txt" | od -An -tx1 | tr -d ' ')" != 1a ] ||
    fail "femprt.txt got its 1A beyond the file-size limit"
  for name in fem.txt femkek.txt; do
    [ "$(od -An -tx1 "$run/$name" | tr -d ' \n')" = 1a ] || fail "$name is not exactly 1A"
  done
  echo "passed: a file-size limit in the window"
fi

start_server four
mkfifo "$scratch/hold.reached" "$scratch/hold.release"
exec 3<>"$scratch/hold.reached" 4<>"$scratch/hold.release"
start_program long closed-in-analysis LD_PRELOAD="$run_hold" SPFRAME_HOLD_FILE=fem.txt \
  SPFRAME_HOLD_REACHED="$scratch/hold.reached" SPFRAME_HOLD_RELEASE="$scratch/hold.release" \
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
main=$(window_named QUOLMAR) || fail "no window QUOLMAR"
type_into "$main" model.spf
# The run waits in its first write into fem.txt; it goes on once it has seen the close.
until read -r -t 1 -u 3 _; do
  [ -f "$run/status" ] && fail "the run ended before its stiffness dump began"
done
close_window "$main" || fail "the close message was not sent"
wait_for_end
check_closed_files
[ "$(stat -c %s "$run/femkek.txt")" = 1 ] || fail "the run went on to the report after the close"
echo "passed: closing the window during the analysis"
