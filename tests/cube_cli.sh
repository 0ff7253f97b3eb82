#!/usr/bin/env bash
# cube's command line, without a display or a terminal: help, version, and the mistakes it
# refuses with exit status 2 before anything is shown.
set -u
cube=$1
failed=0
env=
check() {  # check EXPECTED_STATUS ARGS...
    local expected=$1
    shift
    timeout 10 env $env "$cube" "$@" </dev/null >/dev/null 2>&1
    local status=$?
    if [ "$status" != "$expected" ]; then
        echo "FAIL: cube $*: exit status $status, expected $expected"
        failed=1
    fi
}
check 0 --help
check 0 --version
check 2 --bogus
check 2 --window --terminal
check 2 --terminal --window
check 2 --terminal --fullscreen
check 2 --fullscreen --terminal
# Full screen asks for the window: with only SDL's stand-in display there is none to open, and
# it does not fall back to the terminal (there is none here either, but the message says which).
env="-u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy"
check 1 --fullscreen
if ! timeout 10 env $env "$cube" --fullscreen </dev/null 2>&1 >/dev/null | grep -q "no display"; then
    echo "FAIL: cube --fullscreen without a display does not say so"
    failed=1
fi
exit $failed
