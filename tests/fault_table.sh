#!/bin/bash
# The program under faults a user can meet without root: closed or broken standard
# streams, planted output names, models that are not regular files, a full disk,
# signals, a huge model file. Each row states what is typed, how the program is
# started, the message it must show (or none), its exit status, and every file the
# folder must hold afterwards with its final bytes. Any file the row does not name
# must not exist.
#
# Usage: fault_table.sh PROGRAM MODEL_GEN SOURCE_DIR SANITIZED(0|1) RUN_HOLD_LIBRARY
#
# File expectations, one word each (name=what):
#   1A        exactly the one byte 1A: created, nothing written, closed
#   ends1A    non-empty and ending with the byte 1A: closed complete
#   no1A      non-empty and not ending with 1A: cut off where the disk was full
#   empty     no bytes at all: not even the 1A found room
#   expected  byte for byte the example's output (examples/portal-out/)
#   model     the model file, unchanged
#   symlink   still a symbolic link, its target still absent
#   dir fifo  still a folder / a FIFO
set -u
program=$1 model_gen=$2 source=$3 sanitized=$4 run_hold=$5
portal=$source/examples/portal.spf
expected=$source/examples/portal-out
cannot=$(printf '\xe8\xa7\xa3\xe3\x81\x91\xe3\x81\xbe\xe3\x81\x9b\xe3\x82\x93')  # 解けません (UTF-8 on the stream)
pass=0 fail=0 skip=0

# The truncated model: a tag, then a count whose line never ends. Error 54 when
# the counts are read, after the four outputs were created.
truncated() { printf 'SPF\r\nN,' >m.spf; }
portal() { cp "$portal" m.spf; }
big_frame() { "$model_gen" 4 4 9 m.spf >/dev/null; }

check_file() {  # name expectation -> prints a problem or nothing
  local f=$1 want=$2
  case $want in
    1A) [ -f "$f" ] && [ "$(od -An -tx1 "$f" | tr -d ' \n')" = 1a ] || echo "$f: not exactly 1A" ;;
    ends1A) [ -f "$f" ] && [ -s "$f" ] && [ "$(tail -c1 "$f" | od -An -tx1 | tr -d ' \n')" = 1a ] ||
      echo "$f: does not end with 1A" ;;
    no1A) [ -f "$f" ] && [ -s "$f" ] && [ "$(tail -c1 "$f" | od -An -tx1 | tr -d ' \n')" != 1a ] ||
      echo "$f: should be cut off without 1A" ;;
    empty) [ -f "$f" ] && [ ! -s "$f" ] || echo "$f: not empty" ;;
    expected) cmp -s "$f" "$expected/$f" || echo "$f: differs from $expected/$f" ;;
    model) cmp -s "$f" "$work/.model" || echo "$f: the model file changed" ;;
    symlink) [ -L "$f" ] && [ ! -e "$f" ] || echo "$f: no longer a dangling symbolic link" ;;
    dir) [ -d "$f" ] && [ -z "$(ls -A "$f")" ] || echo "$f: no longer an empty folder" ;;
    fifo) [ -p "$f" ] || echo "$f: no longer a FIFO" ;;
  esac
}

# row NAME MESSAGE STATUS "FILES" SETUP RUN
#   MESSAGE  "cannot" (解けません on standard output), "none", or "-" (not looked at)
#   SETUP    commands run in the fresh folder first
#   RUN      how the program is started; it reads the typed lines from typed.txt
#            and writes standard output to out.txt unless the row says otherwise
row() {
  local name=$1 message=$2 status=$3 files=$4 setup=$5 run=$6
  work=$(mktemp -d)
  local problems=""
  (
    cd "$work" || exit 1
    printf 'm.spf\n' >typed.txt
    eval "$setup"
    [ -e m.spf ] && [ ! -p m.spf ] && [ -f m.spf ] && cp m.spf .model
    : >out.txt
    eval "$run"
    echo $? >.status
  ) 2>"$work/.stderr"
  local got
  got=$(cat "$work/.status" 2>/dev/null)
  [ "$got" = "$status" ] || problems+="  exit status $got, expected $status"$'\n'
  case $message in
    cannot) grep -q "$cannot" "$work/out.txt" || problems+="  no $cannot on standard output"$'\n' ;;
    none) grep -q "$cannot" "$work/out.txt" && problems+="  $cannot shown, but no error was due"$'\n' ;;
  esac
  local listed=" typed.txt out.txt .model .status .stderr .skip "
  for entry in $files; do
    local f=${entry%%=*} want=${entry#*=}
    listed+="$f "
    local p
    p=$(cd "$work" && check_file "$f" "$want")
    [ -n "$p" ] && problems+="  $p"$'\n'
  done
  for f in $(cd "$work" && ls -A); do
    [[ "$listed" == *" $f "* ]] || problems+="  $f: exists but the row names no such file"$'\n'
  done
  if [ -f "$work/.skip" ]; then
    echo "SKIP $name: $(cat "$work/.skip")"
    skip=$((skip + 1))
  elif [ -z "$problems" ]; then
    echo "PASS $name"
    pass=$((pass + 1))
  else
    echo "FAIL $name"
    printf '%s' "$problems"
    fail=$((fail + 1))
  fi
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}

run='"$program" <typed.txt >out.txt'

row "standard output closed: the failing run's console text stays out of fem.txt" - 0 \
  "m.spf=model fem.txt=1A femprt.txt=1A femrot.txt=1A femkek.txt=1A" \
  truncated '"$program" <typed.txt >&-'
row "standard input closed: the prompt sees the end of its input" none 0 "" \
  portal '"$program" <&- >out.txt; rm -f m.spf'
row "standard error closed: a complete run" none 0 \
  "m.spf=model fem.txt=expected femprt.txt=expected femrot.txt=expected femkek.txt=expected" \
  portal '"$program" <typed.txt >out.txt 2>&-'
row "standard output is /dev/full: a complete run, the console's writes fail" - 0 \
  "m.spf=model fem.txt=expected femprt.txt=expected femrot.txt=expected femkek.txt=expected" \
  portal '"$program" <typed.txt >/dev/full'
row "standard output is a pipe whose reader has gone: a complete run" - 0 \
  "m.spf=model fem.txt=expected femprt.txt=expected femrot.txt=expected femkek.txt=expected" \
  portal 'mkfifo pipe; exec 5<>pipe 6>pipe 5<&-; rm -f pipe
   "$program" <typed.txt >&6; s=$?; exec 6>&-; (exit $s)'
row "fem.txt planted as a symbolic link: nothing is created or followed" cannot 0 \
  "m.spf=model fem.txt=symlink" \
  'portal; ln -s elsewhere.txt fem.txt' "$run"
row "femkek.txt planted as a symbolic link: the three before it hold 1A" cannot 0 \
  "m.spf=model fem.txt=1A femprt.txt=1A femrot.txt=1A femkek.txt=symlink" \
  'portal; ln -s elsewhere.txt femkek.txt' "$run"
row "femprt.txt planted as a folder" cannot 0 "m.spf=model fem.txt=1A femprt.txt=dir" \
  'portal; mkdir femprt.txt' "$run"
row "femrot.txt planted as a FIFO: refused without waiting for a reader" cannot 0 \
  "m.spf=model fem.txt=1A femprt.txt=1A femrot.txt=fifo" \
  'portal; mkfifo femrot.txt' "timeout 120 $run"
row "the model is a folder" cannot 0 "m.spf=dir" 'mkdir m.spf' "$run"
row "the model is a FIFO: refused without waiting for a writer" cannot 0 "m.spf=fifo" \
  'mkfifo m.spf' "timeout 120 $run"
row "the model is /dev/zero" cannot 0 "" 'printf "/dev/zero\n" >typed.txt' "timeout 120 $run"
row "a second run in the same folder: the first run's files stay as they are" cannot 0 \
  "m.spf=model fem.txt=expected femprt.txt=expected femrot.txt=expected femkek.txt=expected" \
  'portal; "$program" <typed.txt >/dev/null' "$run"
row "SIGTERM while the prompt waits: status 0, nothing created" none 0 "m.spf=model" \
  'portal; mkfifo typed.fifo' \
  'exec 3<>typed.fifo; "$program" <typed.fifo >out.txt & pid=$!
   until grep -q "? " out.txt; do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
   kill -TERM $pid; wait $pid; s=$?; exec 3>&-; rm -f typed.fifo; (exit $s)'
# The signal is sent while the run is held at its first write into fem.txt (the
# preloaded run_hold library): the stiffness dump has begun, and the run can
# neither end nor reach the report before the program has seen the signal, which
# then stops the dump and lets the held write go on. A shell starts background
# jobs with SIGINT ignored, so the program is started with the three signals at
# their defaults, as from a terminal.
#   held_run ENV_OPTIONS  starts the program held, sets pid, and returns once the
#                         run waits (or has ended without reaching the hold)
#   release_hold          lets a held run go on by itself
held_run() {
  mkfifo hold.reached hold.release
  exec 3<>hold.reached 4<>hold.release
  # The sanitizers' runtime wants to be the first library; here the hold comes first.
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 LD_PRELOAD=$run_hold \
    SPFRAME_HOLD_FILE=fem.txt SPFRAME_HOLD_REACHED=$PWD/hold.reached \
    SPFRAME_HOLD_RELEASE=$PWD/hold.release env "$@" "$program" <typed.txt >out.txt 3>&- 4>&- &
  pid=$!
  local line
  until read -r -t 1 -u 3 line; do kill -0 $pid 2>/dev/null || break; done
}
release_hold() { echo go >&4; }
end_held_run() {  # waits for the program; its status becomes the run's status
  wait $pid
  local s=$?
  exec 3>&- 4>&-
  rm -f hold.reached hold.release
  return $s
}
for signal in TERM INT HUP; do
  row "SIG$signal during a long run: status 0, every file closed with its 1A" none 0 \
    "m.spf=model fem.txt=ends1A femprt.txt=ends1A femrot.txt=ends1A femkek.txt=1A" \
    big_frame "held_run --default-signal=INT,TERM,HUP; kill -$signal \$pid; end_held_run"
done
row "SIGHUP ignored at the start (as under nohup) stays ignored: the run completes" none 0 \
  "m.spf=model fem.txt=ends1A femprt.txt=ends1A femrot.txt=ends1A femkek.txt=ends1A" \
  big_frame 'held_run --ignore-signal=HUP; kill -HUP $pid; release_hold; end_held_run'

# A full disk: a 64 KiB memory file system in a private mount namespace, which an
# unprivileged user can make where user namespaces are allowed. The model takes 24
# KiB of it; the member stiffness blocks fill the rest, and no closing 1A finds
# room: every file is left without its mark of completeness.
disk_full='if ! unshare --user --map-root-user --mount true 2>/dev/null; then
    echo "no private mount namespace here (unshare refused), so no small file system" >.skip
    rm -f m.spf .model; exit 0; fi
  mkdir disk
  unshare --user --map-root-user --mount sh -c "
    mount -t tmpfs -o size=$disk_size tmpfs disk && cp m.spf typed.txt disk/ && cd disk &&
    $launcher \"$program\" <typed.txt >../out.txt; s=\$?
    for f in *; do cp \"\$f\" ../\"\$f\"; done; exit \$s"'
disk_size=64k launcher=
row "the disk fills during the run: 解けません, no file gets its 1A" cannot 0 \
  "m.spf=model fem.txt=empty femprt.txt=no1A femrot.txt=empty femkek.txt=empty disk=dir" \
  big_frame "$disk_full"
# 4 MiB hold the model and both work files whole (1.1 MB); the 22 MB of fem.txt
# fill the rest. The dump writes its chunks in order on any number of CPUs, so
# nothing after the failed write frees room: fem.txt is cut where the disk was
# full and neither it nor femkek.txt gets its 1A, as on one CPU.
disk_size=4m
for cpus in 0 all; do
  launcher=$([ "$cpus" = 0 ] && echo "taskset -c 0")
  row "the disk fills during the dump ($([ "$cpus" = 0 ] && echo one CPU || echo every CPU)): 解けません, fem.txt and femkek.txt without 1A" cannot 0 \
    "m.spf=model fem.txt=no1A femprt.txt=ends1A femrot.txt=ends1A femkek.txt=empty disk=dir" \
    big_frame "$disk_full"
done

# A file-size limit (ulimit -f, 64 KiB) that the work files reach: the program
# ignores SIGXFSZ and ends as on a full disk, every file closed as far as it can be.
row "a file-size limit reached in the work files: 解けません, as a full disk" cannot 0 \
  "m.spf=model fem.txt=1A femprt.txt=no1A femrot.txt=no1A femkek.txt=1A" \
  big_frame '(ulimit -f 64; "$program" <typed.txt >out.txt)'

# A memory limit of the run's control group (a container, a systemd unit's
# MemoryMax) of 150 MiB, below the 174 MB that the 2,700-node building needs: the
# table guard sees the limit and ends the run with error 7 before the system
# would kill it. The group is made below the one this process is in, which takes
# root and a memory controller (version 1 or 2) that lets it; the complete
# stiffness dump needs 2.7 GB of disk.
building() { "$model_gen" 9 9 26 m.spf >/dev/null; }
limited_group() {  # LIMIT_BYTES -> prints the new group's folder, or why there is none
  local line path group
  if line=$(grep -E '^[0-9]+:([^:]*,)?memory(,[^:]*)?:' /proc/self/cgroup); then
    path=${line#*:*:}
    group=/sys/fs/cgroup/memory${path%/}/spframe-fault-$$
    mkdir "$group" 2>/dev/null || { echo "cannot make a memory group below ${path} (version 1)"; return 1; }
    echo "$1" >"$group/memory.limit_in_bytes" 2>/dev/null ||
      { rmdir "$group"; echo "cannot set a memory limit (version 1)"; return 1; }
  elif line=$(grep -E '^0::' /proc/self/cgroup) && grep -qw memory /sys/fs/cgroup/cgroup.controllers 2>/dev/null; then
    path=${line#0::}
    group=/sys/fs/cgroup${path%/}/spframe-fault-$$
    mkdir "$group" 2>/dev/null || { echo "cannot make a memory group below ${path} (version 2)"; return 1; }
    echo "$1" >"$group/memory.max" 2>/dev/null ||
      { rmdir "$group"; echo "the memory controller is not enabled below ${path} (version 2)"; return 1; }
  else
    echo "no memory controller in /proc/self/cgroup"
    return 1
  fi
  echo "$group"
}
memory_limited='skip() { echo "$1" >.skip; rm -f m.spf .model; exit 0; }
  [ "$sanitized" = 1 ] && skip "the sanitizers hold memory of their own that no table guard sees"
  [ "$(df --output=avail -B1 . | tail -n1)" -gt 3000000000 ] || skip "less than 3 GB of free disk"
  group=$(limited_group 157286400) || skip "$group"
  sh -c "echo \$\$ >\"\$1/cgroup.procs\" && exec \"\$2\" <typed.txt >out.txt" sh "$group" "$program"
  s=$?; rmdir "$group"; (exit $s)'
row "a control group's memory limit below what the run needs: 解けません (error 7), not killed" \
  cannot 0 "m.spf=model fem.txt=ends1A femprt.txt=ends1A femrot.txt=ends1A femkek.txt=1A" \
  building "$memory_limited"

# A model file followed by 2 GiB that are never read, under a 1 GiB address-space
# limit: it is read a block at a time. (The sanitizers need far more address space.)
if [ "$sanitized" = 1 ]; then
  echo "SKIP a model with a 2 GiB tail under a 1 GiB limit: the sanitizers reserve terabytes of address space"
  skip=$((skip + 1))
else
  row "a model with a 2 GiB tail under a 1 GiB address-space limit: a complete run" none 0 \
    "m.spf=model fem.txt=expected femprt.txt=expected femrot.txt=expected femkek.txt=expected" \
    'portal; truncate -s 2G m.spf' '(ulimit -v 1048576; "$program" <typed.txt >out.txt)'
fi

echo "$pass passed, $fail failed, $skip skipped"
[ "$fail" -eq 0 ]
