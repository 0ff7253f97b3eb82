#!/usr/bin/env bash
# The terminal front end as a person at a terminal meets it, in a tmux pane on a private server:
# the picture, keys that must not end it, Escape and the credits, the break and crash signals,
# and the terminal left as it was found.
set -u
cube=$1
command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed: skipped"; exit 77; }

dir=$(mktemp -d)
socket="cube-terminal-test-$$"
t() { timeout 10 tmux -L "$socket" -f /dev/null "$@"; }
cleanup() { t kill-server >/dev/null 2>&1; rm -rf "$dir"; }
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    echo "--- pane:"
    t capture-pane -p -t "$session" 2>/dev/null | sed -n 1,30p
    exit 1
}

# Runs cube in a fresh 160 x 50 pane: the terminal's modes are written down before and after,
# the exit status into a file, and the pane stays open afterwards to be looked at.
start() {
    session=$1
    shift
    rm -f "$dir"/{before,after,status,pid}
    cat > "$dir/run.sh" <<EOF
stty -a > "$dir/before"
sh -c 'echo \$\$ > "$dir/pid"; exec env $* "$cube" --terminal'
echo \$? > "$dir/status.tmp"
stty -a > "$dir/after"
mv "$dir/status.tmp" "$dir/status"
sleep 120
EOF
    t new-session -d -s "$session" -x 160 -y 50 "sh $dir/run.sh" || fail "tmux cannot start"
}
# Waits up to $2 seconds for a condition (a command) to hold.
within() {
    local seconds=$1
    shift
    for _ in $(seq $((seconds * 10))); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
pane() { t capture-pane -p -t "$session"; }
picture_shown() { [ "$(pane | grep -c '[^ ]')" -ge 10 ]; }
flag() { t display-message -p -t "$session" "#{$1}"; }
ended() { [ -s "$dir/status" ]; }
status() { cat "$dir/status"; }
modes_kept() { cmp -s "$dir/before" "$dir/after" || fail "$1: stty -a differs: $(diff "$dir/before" "$dir/after")"; }
back_to_normal_screen() {
    [ "$(flag alternate_on)" = 0 ] || fail "$1: still in the alternate screen"
    [ "$(flag cursor_flag)" = 1 ] || fail "$1: cursor left hidden"
}

# The picture, keys that leave it running, Escape, the credits.
start keys
within 10 picture_shown || fail "no picture appeared"
[ "$(flag alternate_on)" = 1 ] || fail "the picture is not in the alternate screen"
[ "$(flag cursor_flag)" = 0 ] || fail "the cursor shows over the picture"
first=$(pane)
t send-keys -t keys Up Left F1 Home
t send-keys -t keys C-c
sleep 1
ended && fail "an arrow, F1, Home or Ctrl-C ended the demo with $(status)"
[ "$(pane)" != "$first" ] || fail "the picture does not move"
t send-keys -t keys Escape
within 10 ended || fail "Escape did not end the demo"
[ "$(status)" = 0 ] || fail "Escape: exit status $(status), not 0"
modes_kept Escape
back_to_normal_screen Escape
pane > "$dir/credits"
grep -q '^ *Code∙∙∙∙∙∙∙∙∙∙Quillon$' "$dir/credits" || fail "the code credit is not in the pane"
grep -q '^  Quillon/code ■ Tinderbox/artist ■ Gusto/sysop ■ Zephyra/artist ■ Corvex/code$' "$dir/credits" ||
    fail "the member list is not in the pane"
rule=$(printf '▄%.0s' $(seq 66))
[ "$(sed -n 1p "$dir/credits")" = "▄  ▄▄  $rule  ▄▄  ▄" ] || fail "the top rule is not on the first row"
[ "$(sed -n 11p "$dir/credits")" = "$(printf '▄%.0s' $(seq 80))" ] || fail "the bottom rule is not on row 11"
t kill-session -t keys

# Ctrl-S pauses: the picture stands still at no CPU cost, and the next key (Escape) only ends
# the pause; the following Escape ends the demo.
cpu_ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$(cat "$dir/pid")/stat"; }
start pause
within 10 picture_shown || fail "pause: no picture appeared"
t send-keys -t pause C-s
sleep 0.5
held=$(pane)
ticks=$(cpu_ticks)
sleep 1.5
[ "$(pane)" = "$held" ] || fail "the picture moved while paused"
used=$(( $(cpu_ticks) - ticks ))
[ "$used" -lt $(( $(getconf CLK_TCK) * 15 / 100 )) ] || fail "paused, it took $used CPU ticks in 1.5 s"
t send-keys -t pause Escape
moved() { [ "$(pane)" != "$held" ]; }
within 5 moved || fail "the cube did not go on after a key"
ended && fail "the key that ended the pause reached the demo: it ended with $(status)"
t send-keys -t pause Escape
within 10 ended || fail "pause: Escape did not end the demo afterwards"
[ "$(status)" = 0 ] || fail "pause: exit status $(status), not 0"
t kill-session -t pause
# A signal still ends a paused demo at once, and the terminal is restored.
start pausedterm
within 10 picture_shown || fail "paused TERM: no picture appeared"
t send-keys -t pausedterm C-s
sleep 0.3
kill -s TERM "$(cat "$dir/pid")"
within 5 ended || fail "TERM did not end the paused demo"
[ "$(status)" = 255 ] || fail "paused TERM: exit status $(status), not 255"
modes_kept "paused TERM"
back_to_normal_screen "paused TERM"
t kill-session -t pausedterm

# The break signals end it with 255, a crash signal with its own status; the terminal is left as
# it was each time. These runs take true colour.
for signal in INT TERM HUP SEGV; do
    start "sig$signal" COLORTERM=truecolor
    within 10 picture_shown || fail "$signal: no picture appeared"
    kill -s "$signal" "$(cat "$dir/pid")"
    within 10 ended || fail "$signal did not end the demo"
    case $signal in
        SEGV) expected=$((128 + 11)) ;;
        *) expected=255 ;;
    esac
    [ "$(status)" = "$expected" ] || fail "$signal: exit status $(status), not $expected"
    modes_kept "$signal"
    back_to_normal_screen "$signal"
    t kill-session -t "sig$signal"
done

# A smaller window: the picture fits it again.
start resize
within 10 picture_shown || fail "resize: no picture appeared"
t resize-window -t resize -x 60 -y 20
narrow() { [ "$(pane | awk '{ if (length($0) > m) m = length($0) } END { print m + 0 }')" -le 60 ] && picture_shown; }
within 5 narrow || fail "the picture did not fit the smaller window"
within 5 sh -c "[ \$(timeout 10 tmux -L '$socket' capture-pane -p -t resize | grep -c '[^ ]') -ge 12 ]" ||
    fail "the picture does not use the smaller window's rows"
t send-keys -t resize Escape
within 10 ended || fail "resize: Escape did not end the demo"
[ "$(status)" = 0 ] || fail "resize: exit status $(status)"

echo "terminal: all checks passed"
