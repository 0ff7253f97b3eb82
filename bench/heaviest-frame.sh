#!/usr/bin/env bash
# heaviest-frame.sh BUILD [CANDIDATES]: finds CUBE.COM's heaviest frame of all 2^24 angle triples.
#  1. COST.COM counts every frame of a few whole orbits in DOSBox (bench/frame-cost.sh);
#  2. cube-frame-features fits a weight to each of its counts of a frame's work against them;
#  3. it weighs every one of the 2^24 triples, each drawn after the frame a step before, and keeps
#     the CANDIDATES (default 1000) heaviest;
#  4. COST.COM counts each of those in DOSBox, as the second frame of its start (the first clears
#     the whole buffer), and the heaviest measured is printed with its start.
# The fit's largest error is printed too: the candidates kept should reach further below the top
# than that.
set -euo pipefail
build=$1
keep=${2:-1000}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
orbits=(42,0,66 97,0,62 40,20,10 0,0,0 1,99,250 7,200,13 128,64,31 250,17,99)
mkdir "$work/orbits"
COSTS="$work/orbits" "$here/frame-cost.sh" "$build/tests/dos" "${orbits[@]}" >/dev/null
weights=$("$build/cube-frame-features" fit "$work/orbits" "${orbits[@]}")
"$build/cube-frame-features" sweep "$weights" "$keep" >"$work/candidates.txt"
echo "weighed all 2^24 frames; the heaviest by the weights: $(head -1 "$work/candidates.txt")"

mkdir "$work/c"
cp "$build/tests/dos/COST.COM" "$work/c/"
{ echo "@echo off"
  i=0
  while read -r _ _ start; do
    echo "COST ${start//,/ } 2 C$i.BIN"
    i=$((i + 1))
  done <"$work/candidates.txt"
} | sed 's/$/\r/' >"$work/c/RUN.BAT"
DOSBOX_TIMEOUT=900 "$here/../tests/dos/dosbox-headless.sh" "$work/c" "fixed 2500"
python3 - "$work/c" "$work/candidates.txt" <<'PY'
import struct, sys
folder, candidates = sys.argv[1], open(sys.argv[2]).read().split('\n')
best = None
for i, line in enumerate(l for l in candidates if l):
    weighed, frame, start = line.split()
    d = open('%s/C%d.BIN' % (folder, i), 'rb').read()
    c = struct.unpack('<%dH' % (len(d) // 2), d)
    cost = (c[3] - c[1]) * 20000 / (c[0] - c[1])
    if best is None or cost > best[0]:
        best = (cost, frame, start, float(weighed))
print('measured the %d heaviest by weight; the heaviest: %.0f instructions, the angles %s '
      '(weighed %.0f), the second frame of the start %s' % (i + 1, best[0], best[1], best[3], best[2]))
PY
