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
check 2 --terminal --vsync
check 2 --vsync --colors 256
check 2 --format
check 2 --format bogus
check 2 --format=Sixel
check 2 --colors 8
check 2 --colors=
check 2 --window --format symbols
check 2 --colors 16 --window
check 2 --fullscreen --format kitty
# --help says what it would draw in this terminal, and how to end the demo.
help_says() {  # help_says ENV... -- PATTERN
    local args=()
    while [ "$1" != -- ]; do args+=("$1"); shift; done
    if ! timeout 10 env -i "${args[@]}" "$cube" --help 2>&1 | grep -q -- "$2"; then
        echo "FAIL: cube --help with ${args[*]} does not say '$2'"
        failed=1
    fi
}
help_says TERM=xterm-256color -- "draw symbols in full colour (TERM=xterm-256color)"
help_says TERM=xterm -- "draw symbols in 256 colours (TERM=xterm)"
help_says TERM=xterm-kitty -- "draw kitty images (TERM=xterm-kitty)"
help_says TERM=mlterm -- "draw sixel images"
help_says TERM=xterm-kitty TMUX=/tmp/tmux-0/default,1,0 -- "draw symbols in full colour (TERM=xterm-kitty, inside tmux)"
help_says TERM=dumb -- "draw nothing: TERM is unset or dumb"
help_says TERM=xterm -- "Escape ends the demo"
help_says TERM=xterm -- "Ctrl-C is an ordinary key"
# Full screen asks for the window: with only SDL's stand-in display there is none to open, and
# it does not fall back to the terminal (there is none here either, but the message says which).
env="-u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy"
check 1 --fullscreen
if ! timeout 10 env $env "$cube" --fullscreen </dev/null 2>&1 >/dev/null | grep -q "no display"; then
    echo "FAIL: cube --fullscreen without a display does not say so"
    failed=1
fi
exit $failed
