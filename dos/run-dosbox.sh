#!/usr/bin/env bash
# run-dosbox.sh CUBE.COM: runs it in a DOSBox window with our settings (dosbox.conf); DOSBox
# closes when the demo ends.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run-dos: DOSBox needs a display (none in DISPLAY or WAYLAND_DISPLAY)" >&2
  exit 1
fi
command -v dosbox >/dev/null || { echo "run-dos: dosbox is not installed" >&2; exit 1; }
exec dosbox -conf "$here/dosbox.conf" "$1" -exit
