#!/usr/bin/env bash
# The reaper that every test runs under (tests/support/reaper.cpp): whatever a command leaves
# running ends with it, however the command ends (by itself, by a signal, timed out by ctest),
# and so does the command when the reaper's parent goes; the command's exit status, or the
# signal that ended it, is the reaper's.
# usage: reaper_test.sh REAPER
set -u
reaper=$(realpath "$1")
dir=$(mktemp -d)
# What the cases' processes sleep: ten minutes, told apart from any other process's.
nap="600 0.$$"
failed=0
fail() { echo "FAIL: $*"; failed=1; }
# Should a case fail, what it left goes with this test all the same (in this shell alone: bash
# runs the trap in command substitutions too, where it would hide what a case left). Only what
# is still ours: a pid of a process gone may already be another's.
cleanup() {
    [ "$BASHPID" = $$ ] || return 0
    local p
    for p in $(cat "$dir"/*.pids 2>/dev/null); do
        tr '\0' ' ' 2>/dev/null <"/proc/$p/cmdline" | grep -qF -e "$nap" -e "$dir/" &&
            kill -9 "$p" 2>/dev/null
    done
    rm -rf "$dir"
}
trap cleanup EXIT

# gone PIDS: waits (up to 20 s) until no process named in the file is left; prints those left.
gone() {
    local pid left
    for _ in $(seq 200); do
        left=
        for pid in $(cat "$1"); do kill -0 "$pid" 2>/dev/null && left+=" $pid"; done
        [ -z "$left" ] && return 0
        sleep 0.1
    done
    echo "$left"
    return 1
}
# started PIDS N: waits (up to 20 s) until N pids are in the file.
started() {
    for _ in $(seq 200); do [ "$(wc -l <"$1")" -ge "$2" ] && return 0; sleep 0.1; done
    return 1
}
# script NAME LINES...: NAME.sh, run as `sh NAME.sh NAME.pids`, starts what commands leave, each
# writing its pid into the file: a child still running, an orphan (its parent gone at once), one
# in a session of its own; then the lines given. (Their output goes nowhere, so that none holds
# a pipe of this test's open.)
script() {
    local name=$1
    shift
    printf '%s\n' 'exec >/dev/null 2>&1' "sleep $nap & echo \$! >> \"\$1\"" \
        "(sleep $nap & echo \$! >> \"\$1\")" \
        "setsid sleep $nap & echo \$! >> \"\$1\"" "$@" >"$dir/$name.sh"
    : >"$dir/$name.pids"
}
# And one that ignores SIGTERM, ended after the reaper's grace.
deaf="(trap '' TERM; exec sleep $nap) & echo \$! >> \"\$1\""

# The command's exit status through, and everything it left ended and named.
n=0
for case in "exit 3:3:$deaf" "kill -SEGV \$\$:139:" "exit 0:0:"; do
    IFS=: read -r command want extra <<<"$case"
    n=$((n + 1))
    script status$n "$extra" "$command"
    errors=$("$reaper" sh "$dir/status$n.sh" "$dir/status$n.pids" 2>&1 >/dev/null)
    status=$?
    [ $status -eq "$want" ] || fail "'$command': exit status $status, not $want"
    left=$(gone "$dir/status$n.pids") || fail "'$command': left running:$left"
    count=$(wc -l <"$dir/status$n.pids")
    [ "$count" -eq $((${extra:+1} + 3)) ] || fail "'$command': not all started ($count)"
    [[ $errors == *"reaper: the test left $count processes running, now ended: sleep ("* ]] ||
        fail "'$command': stderr: $errors"
done

# A command that leaves nothing: no word from the reaper.
errors=$("$reaper" true 2>&1)
[ -z "$errors" ] || fail "a command that left nothing: stderr: $errors"
"$reaper" /nonexistent/program 2>/dev/null
[ $? -eq 127 ] || fail "a command that cannot run: not exit status 127"

# The reaper's parent killed (as when ctest is): the command and all it left end too.
script parent 'echo $$ >> "$1"' "exec sleep $nap"
# (The parent in a session of its own, so that this shell does not report it killed.)
setsid -f sh -c 'echo $$ > "$2.parent"; "$0" sh "$1" "$2" 2>/dev/null & wait' "$reaper" \
    "$dir/parent.sh" "$dir/parent.pids"
started "$dir/parent.pids" 4 || fail "parent killed: the command did not start"
kill -9 "$(cat "$dir/parent.pids.parent")"
left=$(gone "$dir/parent.pids") || fail "parent killed: left running:$left"

# SIGTERM to the reaper reaches the command, whose own trap runs, then the rest ends.
script term "trap 'echo term >> \"$dir/term.said\"; exit 5' TERM" 'echo $$ >> "$1"' \
    'while :; do sleep 0.1; done'
"$reaper" sh "$dir/term.sh" "$dir/term.pids" 2>/dev/null &
reaped=$!
started "$dir/term.pids" 4 || fail "SIGTERM: the command did not start"
kill -TERM $reaped
wait $reaped
status=$?
[ $status -eq 5 ] || fail "SIGTERM: exit status $status, not the command's 5"
grep -qx term "$dir/term.said" 2>/dev/null || fail "SIGTERM did not reach the command"
left=$(gone "$dir/term.pids") || fail "SIGTERM: left running:$left"

# ctest's timeout: it kills the test's processes by their parents; the orphan is one of them.
script ctest 'echo $$ >> "$1"' "exec sleep $nap"
mkdir "$dir/ctest"
cat >"$dir/ctest/CTestTestfile.cmake" <<TESTS
add_test(hangs "$reaper" sh "$dir/ctest.sh" "$dir/ctest.pids")
set_tests_properties(hangs PROPERTIES TIMEOUT 5)
TESTS
out=$(cd "$dir/ctest" && ctest 2>&1)
[ "$(wc -l <"$dir/ctest.pids")" -eq 4 ] || fail "ctest: not all started before the timeout"
[[ $out == *"hangs "*"Timeout"* ]] || fail "ctest: not a timeout: $out"
left=$(gone "$dir/ctest.pids") || fail "ctest's timeout: left running:$left"

[ $failed -eq 0 ] && echo "PASS"
exit $failed
