#!/usr/bin/env bash
# bench-dos.sh HELPERS: CUBE.COM's speed in DOSBox, whose `cycles=fixed N` runs N
# instructions per emulated millisecond, so every figure here is exact and repeatable.
#  1. The frame's work alone (advance, clear, draw, copy; no retrace wait), BENCH.COM, at each of
#     WORK_CYCLES.
#  2. The demo's own loop (with the retrace wait and the key poll), LOOP.COM, one whole period of
#     the motion from each of the start angles, at each of LOOP_CYCLES: the rate and the frames
#     that missed their refresh.
#  3. The same loop at DOSBox's own CPU settings (no cycles setting), as a plain `dosbox CUBE.COM`
#     runs.
#  4. The smallest setting at which that loop misses no refresh from any of the start angles, to
#     within 10 cycles.
# Up to JOBS DOSBox runs at a time (each runs in real time, so they barely load the machine).
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=${JOBS:-4}
work_cycles=${WORK_CYCLES:-2000 2500 3000 4000 5000}
loop_cycles=${LOOP_CYCLES:-2400 2600 2800 3000 4000}
# The first start gives the heaviest frame of all 2^24 angle triples (its second frame, found by
# bench/heaviest-frame.sh), the second the heaviest before the clear and the copy kept to what
# changed; then the start of the README's picture and two more.
starts=${STARTS:-185,32,162 42,0,66 40,20,10 0,0,0 1,99,250}
frames=260  # a whole period of 256, and the first frames once more

# run_dos NAME CYCLES BATCH_LINES...: one DOSBox run in its own folder.
run_dos() {
  local name=$1 cycles=$2
  shift 2
  mkdir -p "$work/$name"
  cp "$build"/BENCH.COM "$build"/LOOP.COM "$work/$name/"
  printf '%s\r\n' "@echo off" "$@" >"$work/$name/RUN.BAT"
  local setting="fixed $cycles"
  [ "$cycles" = defaults ] && setting=defaults
  DOSBOX_TIMEOUT=600 "$here/../tests/dos/dosbox-headless.sh" "$work/$name" "$setting"
}

# The loop from every start at CYCLES; prints "frames/s missed".
loop_at() {
  local cycles=$1 lines=() i=0
  for s in $starts; do
    lines+=("LOOP ${s//,/ } $frames L$i.TXT")
    i=$((i + 1))
  done
  run_dos "loop$cycles" "$cycles" "${lines[@]}"
  cat "$work/loop$cycles"/L*.TXT | tr -d '\r' | awk -v n="$i" '
    { shown += $2 - 1; time += $4; missed += $6; runs++ }
    END { if (runs != n) { print "LOOP failed"; exit 1 }
          printf "%.2f %d\n", shown * 1193182 / time, missed }'
}

# The frame's work alone at CYCLES; prints "frames/s".
work_at() {
  run_dos "work$1" "$1" "BENCH $frames RESULT.TXT"
  read -r _ n _ ticks <"$work/work$1/RESULT.TXT"
  awk -v n="$n" -v t="${ticks%$'\r'}" 'BEGIN { printf "%.6f\n", n * 1193182 / 65536 / t }'
}

# many FUNCTION SETTINGS...: FUNCTION at each setting, JOBS at a time; results in
# $work/FUNCTION.N.
many() {
  local function=$1 running=0
  shift
  for c in "$@"; do
    "$function" "$c" >"$work/$function.$c" &
    running=$((running + 1))
    if [ $running -ge "$jobs" ]; then
      wait -n
      running=$((running - 1))
    fi
  done
  wait
}

echo "The frame's work alone, without the retrace wait ($((frames)) frames from 0,0,0):"
printf '%8s %10s %s\n' cycles "frames/s" "fits 70 Hz"
many work_at $work_cycles
for c in $work_cycles; do
  read -r fps <"$work/work_at.$c"
  awk -v c="$c" -v fps="$fps" 'BEGIN {
    printf "%8d %10.1f %s\n", c, fps, (fps >= 70.086) ? "yes" : "no" }'
done

echo
echo "The demo's own loop, one whole period from each of $starts:"
printf '%8s %10s %s\n' cycles "frames/s" "missed refreshes"
many loop_at $loop_cycles defaults
for c in $loop_cycles; do
  read -r fps missed <"$work/loop_at.$c"
  printf '%8d %10s %s\n' "$c" "$fps" "$missed"
done
read -r fps missed <"$work/loop_at.defaults"
echo
echo "At DOSBox's own CPU settings (cycles=auto: 3000 in real mode): $fps frames/s," \
  "$missed refreshes missed"

# Narrow down [low, high] (low misses, high holds) by testing JOBS settings at once.
low=${SEARCH_LOW:-2000} high=${SEARCH_HIGH:-5000}
while [ $((high - low)) -gt 10 ]; do
  step=$(((high - low + jobs) / (jobs + 1)))
  [ $step -ge 1 ] || step=1
  probes=()
  for ((k = 1; k <= jobs; k++)); do
    p=$((low + k * step))
    [ $p -lt $high ] && probes+=("$p")
  done
  many loop_at "${probes[@]}"
  for p in "${probes[@]}"; do
    read -r _ missed <"$work/loop_at.$p"
    if [ "$missed" = 0 ]; then
      high=$p
      break
    fi
    low=$p
  done
done
echo
echo "Smallest cycles=fixed setting that holds 70 frames a second from every start: $high" \
  "(at $low a frame misses its refresh)"
