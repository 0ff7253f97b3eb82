#!/usr/bin/env bash
# Measures the terminal front end in a tmux pane: bytes written to the terminal a second, pictures
# drawn a second (each ends in one colour reset) and the share of a CPU that cube takes.
#   tests/terminal/measure.sh build/cube [SECONDS [COLUMNS ROWS [VAR=VALUE...]]]
# e.g. tests/terminal/measure.sh build/cube 10 160 50 COLORTERM=truecolor
set -eu
cube=$(realpath "$1")
seconds=${2:-10}
columns=${3:-160}
rows=${4:-50}
shift $(($# < 4 ? $# : 4))
dir=$(mktemp -d)
socket="cube-measure-$$"
t() { timeout 10 tmux -L "$socket" -f /dev/null "$@"; }
trap 't kill-server >/dev/null 2>&1 || true; rm -rf "$dir"' EXIT

t new-session -d -x "$columns" -y "$rows" "sh -c 'echo \$\$ > $dir/pid; exec env $* $cube --terminal'"
sleep 1
pid=$(cat "$dir/pid")
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
before=$(ticks)
t pipe-pane -o "cat >> $dir/out"
sleep "$seconds"
t pipe-pane
after=$(ticks)
bytes=$(stat -c %s "$dir/out")
pictures=$(grep -o $'\e\[0m' "$dir/out" | wc -l)
hz=$(getconf CLK_TCK)
echo "${columns}x${rows} $*: $((bytes / seconds)) bytes/s, $((pictures / seconds)) pictures/s," \
    "$(((after - before) * 100 / hz / seconds))% of a CPU"
t send-keys Escape
sleep 1
