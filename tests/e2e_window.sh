#!/bin/bash
# The real window under a virtual X server, driven by synthetic keys.
#   e2e_window.sh BINARY DATA_DIR
# Exit status: 0 passed, 1 failed, 77 skipped (no Xvfb or xdotool).
#
# 1. A missing file name brings the stop box; OK leads back to the prompt; the
#    portal model then runs to the end: exit status 0, the four files closed with
#    1A, the report equal to the expected one.
# 2. The X server dies while the box of an inconsistent system is up: the run
#    still closes its files (each ends with 1A) and exits with status 0.

set -u
binary=$1
data=$2/conformance
for tool in Xvfb xdotool; do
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

# Starts a server on a free display; sets server_pid and DISPLAY.
start_server() {
  local fd_file=$scratch/display.$1
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fd_file" 2>"$scratch/xvfb.$1.log" &
  server_pid=$!
  pids+=("$server_pid")
  for _ in $(seq 100); do
    [ -s "$fd_file" ] && break
    sleep 0.05
  done
  [ -s "$fd_file" ] || fail "Xvfb did not start"
  export DISPLAY=:$(head -n1 "$fd_file")
}

# Starts the program in a scratch folder holding the model of a case; sets run
# and program_pid.
start_program() {
  run=$scratch/$1
  mkdir -p "$run"
  cp "$data/$1/model.spf" "$run/"
  (cd "$run" && env -u QT_QPA_PLATFORM "$binary" </dev/null >"$run/stdout" 2>"$run/stderr"
   echo $? >"$run/status") &
  program_pid=$!
  pids+=("$program_pid")
}

# Prints the id of the first window whose name is exactly $1, waiting up to 10 s.
# The names are compared here, since xdotool's search misses non-Latin names.
window_named() {
  local id
  for _ in $(seq 200); do
    for id in $(xdotool search --name . 2>/dev/null); do
      [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ] && { echo "$id"; return 0; }
    done
    sleep 0.05
  done
  return 1
}

type_into() {
  xdotool windowfocus --sync "$1" && xdotool type --delay 50 "$2" && xdotool key Return
}

wait_for_end() {
  for _ in $(seq 400); do
    [ -f "$run/status" ] && return 0
    sleep 0.05
  done
  fail "the program did not end within 20 s"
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

caption_error=$(printf '\xe3\x82\xa8\xe3\x83\xa9\xe3\x83\xbc')  # エラー

start_server one
start_program tiny-portal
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
start_program inconsistent-axial
main=$(window_named QUOLMAR) || fail "no window QUOLMAR"
type_into "$main" model.spf
window_named "$caption_error" >/dev/null || fail "no message box for the inconsistent system"
kill "$server_pid"
wait_for_end
check_closed_files
same_as_expected inconsistent-axial fem.txt
echo "passed: the display went away during the message box"
