#!/usr/bin/env bash
# dosbox-headless.sh FOLDER [CYCLES]: runs FOLDER/RUN.BAT in DOSBox with no window and no sound, the
# folder mounted as C:, and waits for it to end (at most DOSBOX_TIMEOUT seconds, default 90).
# CYCLES is DOSBox's cycles setting (default max), or "defaults" for DOSBox's own CPU settings, as
# a plain `dosbox CUBE.COM` gets them; DOSBOX_MACHINE its machine (default svga_s3).
# With DOSBOX_CONF=FILE the machine and the CPU come from that file instead, and CYCLES is not
# used. With DOSBOX_WINDOW=1 it opens its window on $DISPLAY, for tests that type into it.
set -euo pipefail
folder=$(cd "$1" && pwd)
cycles=${2:-max}
conf=$(mktemp)
trap 'rm -f "$conf"' EXIT
primary=()
if [ -n "${DOSBOX_CONF:-}" ]; then
  primary=(-conf "$DOSBOX_CONF")
else
  cat >"$conf" <<CONF
[sdl]
fullscreen=false
[dosbox]
machine=${DOSBOX_MACHINE:-svga_s3}
memsize=16
CONF
  [ "$cycles" = defaults ] || printf '[cpu]\ncore=normal\ncputype=386\ncycles=%s\n' "$cycles" >>"$conf"
fi
cat >>"$conf" <<CONF
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c "$folder"
c:
call RUN.BAT
exit
CONF
# DOSBox keeps its own settings file in the home folder: give it a throw-away one.
home=$(mktemp -d)
trap 'rm -f "$conf"; rm -rf "$home"' EXIT
video=dummy
[ "${DOSBOX_WINDOW:-0}" = 1 ] && video=x11
if ! HOME=$home SDL_VIDEODRIVER=$video SDL_AUDIODRIVER=dummy \
    timeout "${DOSBOX_TIMEOUT:-90}" dosbox "${primary[@]}" -conf "$conf" -noconsole >"$folder/dosbox.log" 2>&1; then
  echo "dosbox-headless: DOSBox did not end by itself within ${DOSBOX_TIMEOUT:-90} s" >&2
  exit 1
fi
