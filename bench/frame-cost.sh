#!/usr/bin/env bash
# frame-cost.sh HELPERS [X,Y,Z ...]: the instructions of each frame's work (advance, clear, draw,
# copy) in DOSBox, from each start triple over one whole period of the motion (256 frames), by
# COST.COM; prints the average, the heaviest and the lightest frame of each from the second on,
# and the first apart: it alone clears and copies the whole 64,000 bytes, before the first refresh
# is waited for. With COSTS=FOLDER each frame's count also goes to FOLDER/X,Y,Z.txt.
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
if sys.argv[3]:
    with open(sys.argv[3] + '/' + sys.argv[2] + '.txt', 'w') as out:
        out.writelines('%d %.1f\n' % (i + 1, v) for i, v in enumerate(cost))
rest = cost[1:] or cost
heavy = max(range(len(rest)), key=lambda i: rest[i]) + len(cost) - len(rest)
print('%-12s frames %d  average %6.0f  heaviest %6.0f (frame %d)  lightest %6.0f  first %6.0f' %
      (sys.argv[2], len(cost), sum(rest) / len(rest), cost[heavy], heavy + 1, min(rest), cost[0]))
PY
  i=$((i + 1))
done
