#!/usr/bin/env bash
# bench-dosbox.sh DOS_BUILD [CYCLES...]: runs BENCH.COM in DOSBox at each `cycles=fixed N` and
# prints the frames per second of the frame's work without the retrace wait, and whether a frame
# fits one refresh of the 70.086 Hz display.
set -euo pipefail
build=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/c"
cp "$build/BENCH.COM" "$work/c/"
frames=${FRAMES:-300}
printf '%8s %8s %8s %10s %s\n' cycles frames ticks "frames/s" "fits 70 Hz"
[ $# -gt 0 ] || set -- 2000 4000 6000 8000 12000 20000
for cycles in "$@"; do
  printf '@echo off\r\nBENCH %s RESULT.TXT\r\n' "$frames" >"$work/c/RUN.BAT"
  rm -f "$work/c/RESULT.TXT"
  DOSBOX_TIMEOUT=600 "$here/dosbox-run.sh" "$work/c" "fixed $cycles"
  read -r _ n _ ticks <"$work/c/RESULT.TXT"
  ticks=${ticks%$'\r'}
  awk -v c="$cycles" -v n="$n" -v t="$ticks" 'BEGIN {
    fps = n * 1193182 / 65536 / t
    printf "%8d %8d %8d %10.1f %s\n", c, n, t, fps, (fps >= 70.086) ? "yes" : "no" }'
done
