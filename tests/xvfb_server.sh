# Sourced by the end-to-end window scripts: a virtual X server on a display of
# the run's own, and the look for a window by its name. The caller defines fail, pids (an array of processes to end),
# scratch (a folder for the server's log) and patience (looks every 0.05 s).

# Display numbers of this run's own, far above those that other servers on the
# machine take (Xvfb -displayfd counts up from 0), and never one twice: a number
# given back by a server that was killed can still have its socket removed by that
# server's exit after a new one has taken it.
next_display=$((1000 + ($$ % 5000) * 12))

# start_server NAME [SCREEN]: starts a server on a display no other server uses,
# with a screen of SCREEN (1024x768x24 unless told) and its log in
# $scratch/xvfb.NAME.log; sets server_pid and DISPLAY.
start_server() {
  local number attempt
  for attempt in $(seq 40); do
    number=$next_display
    next_display=$((next_display + 1))
    [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ] && continue
    # Without -noreset the server resets itself whenever its last client goes (the
    # check below is one), and refuses the connections that come meanwhile.
    Xvfb ":$number" -noreset -screen 0 "${2:-1024x768x24}" -nolisten tcp 2>"$scratch/xvfb.$1.log" &
    server_pid=$!
    pids+=("$server_pid")
    export DISPLAY=:$number
    # The server takes connections once it has set up its screen; one that ends
    # first found the display taken after all, and the next number is tried.
    for _ in $(seq "$patience"); do
      xdpyinfo >/dev/null 2>&1 && return 0
      kill -0 "$server_pid" 2>/dev/null || continue 2
      sleep 0.05
    done
    cat "$scratch/xvfb.$1.log"
    fail "Xvfb on $DISPLAY takes no connections"
  done
  fail "no free display for Xvfb"
}

# window_named NAME [STATUS_FILE]: prints the id of the first window whose name is
# exactly NAME (compared here, since xdotool's search misses non-Latin names);
# status 1 when none shows within the patience, or at once when STATUS_FILE
# exists (the program has ended without it).
window_named() {
  local id
  for _ in $(seq "$patience"); do
    for id in $(xdotool search --name . 2>/dev/null); do
      [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ] && { echo "$id"; return 0; }
    done
    [ -n "${2:-}" ] && [ -f "$2" ] && return 1
    sleep 0.05
  done
  return 1
}
