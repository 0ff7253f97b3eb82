#!/usr/bin/env bash
# frame-cost.sh HELPERS [X,Y,Z ...]: the instructions of each frame's work (advance, clear, draw,
# copy) in DOSBox, from each start triple over one whole period of the motion (256 frames), by
# COST.COM; prints the average and the heaviest frame of each. With COSTS=FOLDER each frame's
# count also goes to FOLDER/X,Y,Z.txt.
set -euo pipefail
build=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/c"
cp "$build/COST.COM" "$work/c/"
frames=${FRAMES:-256}
[ $# -gt 0 ] || set -- 0,0,0
{ echo "@echo off"
  i=0
  for t in "$@"; do
    echo "COST ${t//,/ } $frames C$i.BIN"
    i=$((i + 1))
  done
} | sed 's/$/\r/' >"$work/c/RUN.BAT"
# At 2,500 instructions a millisecond a PIT count is about 2 instructions and a frame fits the
# counter's 65,536.
DOSBOX_TIMEOUT=900 "$here/../tests/dos/dosbox-headless.sh" "$work/c" "fixed 2500"
i=0
for t in "$@"; do
  python3 - "$work/c/C$i.BIN" "$t" "${COSTS:-}" <<'PY'
import struct, sys
d = open(sys.argv[1], 'rb').read()
c = struct.unpack('<%dH' % (len(d) // 2), d)
scale = 20000 / (c[0] - c[1])
cost = [(n - c[1]) * scale for n in c[2:]]
heavy = max(range(len(cost)), key=lambda i: cost[i])
if sys.argv[3]:
    with open(sys.argv[3] + '/' + sys.argv[2] + '.txt', 'w') as out:
        out.writelines('%d %.1f\n' % (i + 1, v) for i, v in enumerate(cost))
print('%-12s frames %d  average %8.0f  heaviest %8.0f (frame %d)  lightest %8.0f' %
      (sys.argv[2], len(cost), sum(cost) / len(cost), cost[heavy], heavy + 1, min(cost)))
PY
  i=$((i + 1))
done
