#!/usr/bin/env bash
# scripts/cpu-usage stops what it started and nothing else: tmux servers named as its Wayland
# socket could be (wayland-N) are still up afterwards, its own tmux server is gone, and nothing it
# started runs on. Each setting measured for a second, so that it ends soon.
# usage: cpu_usage_test.sh SCRIPT BUILD
set -u
script=$1 build=$2
command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed: skipped"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }
others=(wayland-0 wayland-1 wayland-2 wayland-3)
other() { timeout 10 tmux -L "$1" -f /dev/null "${@:2}"; }
cleanup() {
  for name in "${others[@]}"; do other "$name" kill-server >/dev/null 2>&1; done
  [ -n "${session:-}" ] && pkill -KILL -s "$session" 2>/dev/null
}
trap cleanup EXIT
for name in "${others[@]}"; do
  other "$name" new-session -d "sleep 600" || fail "tmux cannot start a server named $name"
done

# In a session of its own, whose id is its process id and so its tmux socket's number.
log=$(mktemp)
SECONDS_MEASURED=1 setsid "$script" "$build" > "$log" 2>&1 &
session=$!
timeout 300 tail --pid="$session" -f /dev/null || fail "cpu-usage did not end within 300 s: $(cat "$log")"
wait "$session"
status=$?
cat "$log"
rm -f "$log"
[ $status -eq 0 ] || fail "cpu-usage exited $status"
for name in "${others[@]}"; do
  other "$name" has-session 2>/dev/null || fail "cpu-usage stopped the tmux server $name, not its own"
done
other "cube-cpu-usage-$session" has-session 2>/dev/null && fail "cpu-usage left its tmux server"
left=$(pgrep -a -s "$session")
session=
[ -z "$left" ] || fail "cpu-usage left running: $left"
echo "cpu-usage: stopped what it started, and nothing else"
