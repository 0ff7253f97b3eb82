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
# Each mistake with the line that says why, by the same rule as cube-capture's.
usage() {  # usage 'WHY' ARGS...
    local why=$1
    shift
    local said
    said=$(timeout 10 env $env "$cube" "$@" </dev/null 2>&1 >/dev/null | head -1)
    check 2 "$@"
    if [ "$said" != "cube: $why" ]; then
        echo "FAIL: cube $*: said '$said', not 'cube: $why'"
        failed=1
    fi
}
usage "unknown option --bogus" --bogus
usage "unexpected argument 'window'" window
usage "--window and --terminal cannot go together" --window --terminal
usage "--window and --terminal cannot go together" --terminal --window
usage "--fullscreen and --vsync are for the window, not the terminal" --terminal --fullscreen
usage "--fullscreen and --vsync are for the window, not the terminal" --fullscreen --terminal
usage "--fullscreen and --vsync are for the window, not the terminal" --terminal --vsync
usage "--format and --colors are for the terminal" --vsync --colors 256
usage "--format needs a value" --format
usage "--format takes symbols, sixel or kitty" --format bogus
usage "--format takes symbols, sixel or kitty" --format=Sixel
usage "--format is given twice" --format sixel --format=kitty
usage "--window takes no value" --window=yes
# Every option at most once, those without a value too.
for option in --window --terminal --fullscreen --vsync --help --version; do
    usage "$option is given twice" $option $option
done
# A mistake anywhere on the line is found, before or after --help or --version.
for shown in --help --version; do
    usage "unknown option --bogus" $shown --bogus
    usage "unknown option --bogus" --bogus $shown
    usage "--format takes symbols, sixel or kitty" $shown --format bogus
    usage "--window and --terminal cannot go together" --window $shown --terminal
    usage "--fullscreen and --vsync are for the window, not the terminal" --terminal --vsync $shown
    check 0 --window $shown --fullscreen
done
usage "--colors takes 16, 256 or full" --colors 8
usage "--colors takes 16, 256 or full" --colors=
usage "--format and --colors are for the terminal" --window --format symbols
usage "--format and --colors are for the terminal" --colors=16 --window
usage "--format and --colors are for the terminal" --fullscreen --format kitty
# --help and --version that cannot be written fail, with one line, as other tools do; so does
# writing into a closed standard output.
for option in --help --version; do
    for into in /dev/full closed; do
        if [ $into = closed ]; then
            reason="Bad file descriptor"
            said=$(timeout 10 "$cube" $option 2>&1 >&-)
        else
            reason="No space left on device"
            said=$(timeout 10 "$cube" $option 2>&1 >$into)
        fi
        status=$?
        if [ "$status" != 1 ] || [ "$said" != "cube: write error: $reason" ]; then
            echo "FAIL: cube $option into $into: exit status $status, said '$said'"
            failed=1
        fi
    done
done
# --help says what it would draw in this terminal, and how to end the demo.
help_says() {  # help_says ENV... -- PATTERN
    local args=()
    while [ "$1" != -- ]; do args+=("$1"); shift; done
    if ! timeout 10 env -i "${args[@]}" "$cube" --help 2>&1 | grep -q -- "$2"; then
        echo "FAIL: cube --help with ${args[*]} does not say '$2'"
        failed=1
    fi
}
# The colours are the terminal database's for the type, with COLORTERM's true colour.
help_says TERM=xterm-256color -- "draw symbols in 256 colours (TERM=xterm-256color)"
help_says TERM=xterm-256color COLORTERM=truecolor -- "draw symbols in full colour"
help_says TERM=xterm COLORTERM=24bit -- "draw symbols in full colour (TERM=xterm)"
help_says TERM=xterm -- "draw symbols in 16 colours (TERM=xterm)"
help_says TERM=xterm-mono -- "draw symbols without colours (TERM=xterm-mono)"
help_says TERM=vt100 COLORTERM=truecolor -- "draw symbols without colours (TERM=vt100)"
help_says TERM=vt52 -- "draw nothing: TERM=vt52 places its cursor otherwise than ANSI terminals"
help_says TERM=xterm-kitty -- "draw kitty images (TERM=xterm-kitty)"
help_says TERM=mlterm -- "draw sixel images"
# Images where TERM names the terminal, as the README says, over SSH too; and where a variable
# the terminal sets does (the kind depends on chafa's version).
help_says TERM=foot -- "draw sixel images"
help_says TERM=xterm-256color TERM_PROGRAM=WezTerm -- "draw [a-z]* images"
help_says TERM=xterm-kitty COLORTERM=truecolor TMUX=/tmp/tmux-0/default,1,0 -- "draw symbols in full colour (TERM=xterm-kitty, inside tmux)"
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
# Without a display or a terminal either: what is missing for the front end asked for, or for
# each of them in their order when none is.
cannot() {  # cannot 'WHY' ARGS...: exit status 1, and that one line on stderr
    local why=$1
    shift
    local said status
    said=$(timeout 10 env $env "$cube" "$@" </dev/null 2>&1 >/dev/null)
    status=$?
    if [ "$status" != 1 ] || [ "$said" != "cube: $why" ]; then
        echo "FAIL: cube $*: exit status $status, said '$said', not 1 and 'cube: $why'"
        failed=1
    fi
}
cannot "no display and no terminal to show the demo in"
cannot "no display to open a window on" --window
cannot "no display to open a window on" --vsync
cannot "standard input and output are not a terminal" --terminal
cannot "standard input and output are not a terminal" --colors 256
exit $failed
