#!/bin/bash
# The program when the system refuses threads: with pthread_create failing after
# N successful starts (N = 0..MOST) on a 500-node model and eight CPUs, every run
# must end by itself and leave the same four files and the same screen as a run
# that gets every thread it asks for.
#
# Usage: thread_refusal.sh PROGRAM SHIM MODEL_GEN [MOST]
set -u
program=$1 shim=$(realpath "$2") model_gen=$3 most=${4:-20}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$model_gen" 4 4 19 "$work/m.spf" >/dev/null || exit 1
files="fem.txt femprt.txt femrot.txt femkek.txt"

run() {  # folder [starts]
  mkdir -p "$1" && cp "$work/m.spf" "$1/" &&
    (cd "$1" && echo m.spf | env LD_PRELOAD="$shim" SPFRAME_CPUS=8 ${2:+SPFRAME_THREAD_STARTS=$2} \
      "$program" >screen.txt 2>&1; echo $? >status.txt)
}

run "$work/normal"
fail=0
for n in $(seq 0 "$most"); do
  run "$work/$n" "$n"
  for f in $files screen.txt status.txt; do
    if ! cmp -s "$work/normal/$f" "$work/$n/$f"; then
      echo "FAIL: $n thread starts allowed: $f differs from the normal run"
      fail=1
    fi
  done
done
[ "$fail" = 0 ] && echo "every run with refused thread starts left the normal run's files"
exit "$fail"
