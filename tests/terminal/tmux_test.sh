#!/usr/bin/env bash
# The terminal front end as a person at a terminal meets it, in a tmux pane on a private server:
# the picture, keys that must not end it, Escape and the credits, every signal that ends it,
# suspend and resume in a job-control shell, and the terminal left as it was found.
set -u
cube=$(realpath "$1")
command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed: skipped"; exit 77; }

dir=$(mktemp -d)
socket="cube-terminal-test-$$"
t() { timeout 10 tmux -L "$socket" -f /dev/null "$@"; }
cleanup() { t kill-server >/dev/null 2>&1; rm -rf "$dir"; }
trap cleanup EXIT
# The server ends with its last session: a session started just as the one before is killed
# could meet a server on its way out. One idle session keeps it up for the whole test.
t new-session -d -s keep-server-up "sleep 900" || { echo "FAIL: tmux cannot start"; exit 1; }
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
    rm -f "$dir"/{before,after,status,pid,stderr}
    cat > "$dir/run.sh" <<EOF
ulimit -c 0
${limit:+ulimit -f $limit}
cd "$dir"
stty -a > "$dir/before"
sh -c 'echo \$\$ > "$dir/pid"; exec env $* "$cube" ${choice---terminal}' 2> "$dir/stderr"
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
# The picture moves on, Escape ends the demo with 0, and the terminal is left as it was found.
moves_then_escape_ends() {  # moves_then_escape_ends LABEL
    local first
    first=$(pane)
    sleep 0.5
    [ "$(pane)" != "$first" ] || fail "$1: the picture does not move"
    t send-keys -t "$session" Escape
    within 10 ended || fail "$1: Escape did not end the demo"
    [ "$(status)" = 0 ] || fail "$1: exit status $(status), not 0"
    modes_kept "$1"
}
back_to_normal_screen() {
    [ "$(flag alternate_on)" = 0 ] || fail "$1: still in the alternate screen"
    [ "$(flag cursor_flag)" = 1 ] || fail "$1: cursor left hidden"
}

# The picture, keys that leave it running, Escape, the credits.
start keys
within 10 picture_shown || fail "no picture appeared"
[ "$(flag alternate_on)" = 1 ] || fail "the picture is not in the alternate screen"
[ "$(flag cursor_flag)" = 0 ] || fail "the cursor shows over the picture"
# The whole screen is black around the picture, not the terminal's own background: the first
# row, above the picture, starts in black.
black=$'\e\[(48;2;0;0;0|48;5;16|40)m'
[[ "$(t capture-pane -e -p -t keys | head -1)" =~ ^$black ]] || fail "the screen around the picture is not black"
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

# --colors over what was detected: a true-colour terminal told 16 colours gets only the 16
# colours' sequences, and told 256 only the palette's.
for colours in 16 256; do
    choice="--colors $colours" start "colors$colours" COLORTERM=truecolor
    within 10 picture_shown || fail "--colors $colours: no picture appeared"
    sgr=$(t capture-pane -e -p -t "colors$colours" | grep -o $'\e\[[0-9;]*m' | sort -u)
    case $colours in
        16) [[ "$sgr" =~ \[(38|48)\; ]] && fail "--colors 16: colours outside the 16: $(echo "$sgr" | cat -v)" ;;
        256) [[ "$sgr" =~ \[(38|48)\;2\; ]] && fail "--colors 256: true colours: $(echo "$sgr" | cat -v)"
            [[ "$sgr" =~ \[(38|48)\;5\; ]] || fail "--colors 256: no palette colours" ;;
    esac
    t send-keys -t "colors$colours" Escape
    within 10 ended || fail "--colors $colours: Escape did not end the demo"
    t kill-session -t "colors$colours"
done

# Images asked for inside tmux go through its passthrough, which this server leaves off: tmux
# drops them whole, and nothing of them shows as text in the pane.
for format in sixel kitty; do
    choice="--format $format" start "$format" TMUX=/tmp/tmux-test/default,1,0
    sleep 1.5
    ended && fail "--format $format: ended with $(status) at once: $(cat "$dir/stderr")"
    pane | grep -q 'tmux;\|Pq\|_G' && fail "--format $format: image sequences show as text"
    t send-keys -t "$format" Escape
    within 10 ended || fail "--format $format: Escape did not end the demo"
    [ "$(status)" = 0 ] || fail "--format $format: exit status $(status), not 0"
    modes_kept "--format $format"
    t kill-session -t "$format"
done

# Ctrl-P saves a screenshot in the current folder and does not reach the demo; its line comes
# on stderr once the terminal is the user's again. Paused, where any key that reached the demo
# would end the pause, it saves another and the pause holds.
start shot
within 10 picture_shown || fail "screenshot: no picture appeared"
t send-keys -t shot C-p
sleep 1
ended && fail "Ctrl-P ended the demo"
[ -s "$dir/stderr" ] && fail "screenshot: a line on stderr while the demo runs: $(cat "$dir/stderr")"
t send-keys -t shot C-s
sleep 0.5
held=$(pane)
t send-keys -t shot C-p
sleep 1
[ "$(pane)" = "$held" ] || fail "screenshot: Ctrl-P ended the pause"
t send-keys -t shot Escape
within 5 moved || fail "screenshot: the cube did not go on after the pause"
ended && fail "screenshot: the key that ended the pause reached the demo: it ended with $(status)"
t send-keys -t shot Escape
within 10 ended || fail "screenshot: Escape did not end the demo"
[ "$(status)" = 0 ] || fail "screenshot: exit status $(status), not 0"
[ "$(grep -c '^cube: screenshot cube-[0-9-]*\.png$' "$dir/stderr")" = 2 ] ||
    fail "screenshot: not a line naming each of the two: $(cat "$dir/stderr")"
for name in $(sed -n 's/^cube: screenshot //p' "$dir/stderr"); do
    shot="$dir/$name"
    [ -s "$shot" ] || fail "screenshot: $shot is not in the current folder"
    if command -v identify >/dev/null 2>&1; then
        [ "$(identify -format %wx%h "$shot")" = 1280x960 ] || fail "screenshot: not 1280 x 960"
    fi
    rm -f "$shot"
done
t kill-session -t shot
# Under a file size limit (2 KB) the screenshot cannot be saved: one line says so, the demo goes
# on (the limit's signal, SIGXFSZ, is only the write's failure), and nothing is left behind.
limit=2 start shotlimit
within 10 picture_shown || fail "screenshot under a limit: no picture appeared"
t send-keys -t shotlimit C-p
sleep 1
ended && fail "a screenshot under a file size limit ended the demo with $(status)"
moves_then_escape_ends "screenshot under a limit"
[ "$(cat "$dir/stderr")" = "$(grep -x 'cube: cannot save the screenshot cube-[0-9-]*\.png: File too large' "$dir/stderr")" ] &&
    [ "$(wc -l < "$dir/stderr")" = 1 ] || fail "screenshot under a limit: said: $(cat "$dir/stderr")"
left=$(cd "$dir" && ls -A | grep -E 'cube-|\.png')
[ -z "$left" ] || fail "screenshot under a limit: left behind: $left"
t kill-session -t shotlimit

# Every signal that would end the process: the break signals end the demo with 255, the others
# as they would have (the shell's 128 + the signal's number); the terminal is left as it was each
# time. These runs take true colour.
for signal in INT TERM HUP QUIT ILL TRAP ABRT BUS FPE USR1 SEGV USR2 PIPE ALRM STKFLT XCPU XFSZ \
    VTALRM PROF IO PWR SYS RTMIN RTMAX; do
    start "sig$signal" COLORTERM=truecolor
    within 10 picture_shown || fail "$signal: no picture appeared"
    kill -s "$signal" "$(cat "$dir/pid")"
    within 10 ended || fail "$signal did not end the demo"
    case $signal in
        INT | TERM | HUP) expected=255 ;;
        *) expected=$((128 + $(kill -l "$signal"))) ;;
    esac
    [ "$(status)" = "$expected" ] || fail "$signal: exit status $(status), not $expected"
    modes_kept "$signal"
    back_to_normal_screen "$signal"
    t kill-session -t "sig$signal"
done

# A signal that whoever started the demo ignored stays ignored (nohup's hang-up, a background
# job's interrupt), whether it would break the demo, end it or stop it: the demo runs on, and
# Escape ends it as usual.
ignored="INT HUP TERM USR1 TSTP"
start ignored $(printf -- '--ignore-signal=%s ' $ignored)
within 10 picture_shown || fail "ignored signals: no picture appeared"
for signal in $ignored; do kill -s "$signal" "$(cat "$dir/pid")"; done
sleep 0.5
ended && fail "an ignored signal ended the demo with $(status)"
[ "$(ps -o stat= -p "$(cat "$dir/pid")" | cut -c1)" = T ] && fail "an ignored TSTP stopped the demo"
[ "$(flag alternate_on)" = 1 ] || fail "an ignored signal gave the terminal back"
t send-keys -t ignored Escape
within 10 ended || fail "ignored signals: Escape did not end the demo"
[ "$(status)" = 0 ] || fail "ignored signals: exit status $(status), not 0"
modes_kept "ignored signals"
t kill-session -t ignored

# A stop with no job-control shell to continue it (the demo's process group is orphaned, as
# under this pane's plain sh) is discarded by the kernel: the demo keeps the terminal and runs
# on as before, its keys raw (an Escape would otherwise only echo as ^[).
for signal in TSTP TTIN TTOU; do
    start "orphan$signal"
    within 10 picture_shown || fail "orphaned $signal: no picture appeared"
    kill -s "$signal" "$(cat "$dir/pid")"
    sleep 0.5
    [ "$(ps -o stat= -p "$(cat "$dir/pid")" | cut -c1)" = T ] && fail "orphaned $signal stopped the demo"
    [ "$(flag alternate_on)" = 1 ] && [ "$(flag cursor_flag)" = 0 ] ||
        fail "orphaned $signal: the terminal was not taken back"
    moves_then_escape_ends "orphaned $signal"
    pane | grep -qF '^[' && fail "orphaned $signal: Escape was echoed"
    t kill-session -t "orphan$signal"
done

# A terminal that cannot show the picture: one line that points to the window, and exit 1.
for how in "-u TERM" "TERM=dumb"; do
    start dumb "$how"
    within 10 ended || fail "$how: the demo did not end"
    [ "$(status)" = 1 ] || fail "$how: exit status $(status), not 1"
    [ "$(wc -l < "$dir/stderr")" = 1 ] && grep -q -- --window "$dir/stderr" ||
        fail "$how: not one line that suggests --window: $(cat "$dir/stderr")"
    [ "$(pane | grep -c '[^ ]')" = 0 ] || fail "$how: something was drawn"
    modes_kept "$how"
    t kill-session -t dumb
done

# A display with no window to offer (8-bit colour, which no renderer takes): the automatic
# choice shows the demo in the terminal, as it does without a display.
if command -v Xvfb >/dev/null 2>&1; then
    exec {ready}<> <(:)
    Xvfb -displayfd "$ready" -screen 0 1024x768x8 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    read -r -t 20 -u "$ready" number || fail "Xvfb did not start"
    choice="" start eightbit "DISPLAY=:$number"
    within 10 picture_shown || fail "8-bit display: no picture in the terminal"
    t send-keys -t eightbit Escape
    within 10 ended || fail "8-bit display: Escape did not end the demo"
    [ "$(status)" = 0 ] || fail "8-bit display: exit status $(status), not 0"
    modes_kept "8-bit display"
    kill "$xvfb"
    t kill-session -t eightbit
else
    echo "Xvfb is not installed: the 8-bit display case is skipped"
fi

# Stopped from outside in a job-control shell, and resumed with fg: the terminal is the shell's
# while stopped (a stop signal the demo can catch hands it back first), the picture comes back
# after fg, and Escape ends it as usual. "bg" continues it in the background first, where it
# must leave the terminal alone until fg.
for case in TSTP TTIN TTOU STOP "TSTP bg"; do
    set -- $case
    signal=$1 background=${2:-}
    session="job$signal$background"
    rm -f "$dir"/{before,after,status}
    t new-session -d -s "$session" -x 160 -y 50 "env PS1='$ ' bash --norc --noprofile -i" ||
        fail "tmux cannot start"
    shell=$(flag pane_pid)
    t send-keys -t "$session" "stty -a > $dir/before; COLORTERM=truecolor $cube --terminal" Enter
    within 10 picture_shown || fail "$case: no picture appeared"
    within 5 pgrep -P "$shell" >/dev/null || fail "$case: cube is not the shell's child"
    pid=$(pgrep -P "$shell")
    kill -s "$signal" "$pid"
    stopped() { [ "$(ps -o stat= -p "$pid" | cut -c1)" = T ]; }
    within 5 stopped || fail "$case: not stopped"
    prompt() { pane | grep -q 'Stopped'; }
    within 5 prompt || fail "$case: the shell does not say it stopped"
    if [ "$signal" != STOP ]; then
        back_to_normal_screen "$case"
    fi
    if [ -n "$background" ]; then
        t send-keys -t "$session" "bg" Enter
        sleep 1
        [ "$(flag alternate_on)" = 0 ] || fail "$case: the background demo took the screen"
        t send-keys -t "$session" "echo still-mine" Enter
        within 5 sh -c "timeout 10 tmux -L '$socket' capture-pane -p -t '$session' | grep -q '^still-mine'" ||
            fail "$case: the shell lost its terminal to the background demo"
    fi
    t send-keys -t "$session" "fg; echo \$? > $dir/status.tmp; stty -a > $dir/after; mv $dir/status.tmp $dir/status" Enter
    resumed() { [ "$(flag alternate_on)" = 1 ] && [ "$(flag cursor_flag)" = 0 ] && picture_shown; }
    within 10 resumed || fail "$case: the picture did not come back after fg"
    moves_then_escape_ends "$case after fg"
    back_to_normal_screen "$case"
    pane | grep -q 'Quillon/code' || fail "$case: no credits after the end"
    t kill-session -t "$session"
done

# Started in the background of a job-control shell, it waits (stopped, the terminal the shell's)
# and runs once brought to the foreground, as if started there.
session=background
rm -f "$dir"/{before,after,status}
t new-session -d -s "$session" -x 160 -y 50 "env PS1='$ ' bash --norc --noprofile -i" ||
    fail "tmux cannot start"
shell=$(flag pane_pid)
t send-keys -t "$session" "stty -a > $dir/before; COLORTERM=truecolor $cube --terminal &" Enter
within 5 pgrep -P "$shell" >/dev/null || fail "background: cube is not the shell's child"
pid=$(pgrep -P "$shell")
within 5 stopped || fail "background: it did not wait for the foreground"
[ "$(flag alternate_on)" = 0 ] || fail "background: it took the screen"
t send-keys -t "$session" "fg; echo \$? > $dir/status.tmp; stty -a > $dir/after; mv $dir/status.tmp $dir/status" Enter
within 10 resumed || fail "background: no picture after fg: $(cat "$dir/status" 2>/dev/null)"
moves_then_escape_ends "background start after fg"
pane | grep -q 'Quillon/code' || fail "background: no credits after the end"
t kill-session -t "$session"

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
