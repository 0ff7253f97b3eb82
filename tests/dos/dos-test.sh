#!/usr/bin/env bash
# dos-test.sh CASE HELPERS CUBE.COM HOST_SCREEN CAPTURE [HOST_WRAP]: one of the tests of CUBE.COM
# in DOSBox, with the helper programs built in the folder HELPERS (CUBE.ELF lies beside CUBE.COM).
#   credits  a waiting Escape: exit 0 and the credits cells exactly as on the virtual PC
#   keys     extended keys, Ctrl-C and other characters before the Escape
#   memory   less than 64,000 bytes free: the report, exit 203, the screen still in text mode
#   frames   FRAMES against cube-capture --raw for the same start angles, byte for byte
#   console  the console from three start states: wrap, scroll, 40 columns, the colour taken at
#            the cursor, a graphics mode replaced by text mode 3; cells as on the virtual PC
#   mode40   started from the 40-column text modes, the credits on mode 3's 80 columns, cells as
#            on the virtual PC started in the same mode
#   novga    on CGA, EGA and Hercules machines: one line that says a VGA is needed, exit 1
#   pause    the BIOS's Pause, typed into DOSBox's window under Xvfb: the picture stands still, the
#            next key (Escape) is swallowed, the PC's own time runs on meanwhile
#   break    Ctrl-Break during the frame loop: exit 255, the vectors given back, the waiting keys
#            discarded, "^C" and a line end written, the display left in mode 13h
#   shown    CUBE.COM itself: the frames it shows against cube-capture --raw from its start
#   wrap     additions that wrap past 255, by runs and faces, byte for byte as on the virtual PC
#   overlap  writes through other segments that overlap the surface or the screen the memory
#            operations know: forgotten, so that the next clear and copy leave all of both 0
#   config   the settings of `make run-dos` (platform/dos/dosbox.conf), in a window under Xvfb: all
#            valid, the picture 960 x 720 and sharp, and the demo's loop holds 70 frames a second
#            there from the start with the heaviest frame
#   defaults DOSBox's own CPU settings, as a plain `dosbox CUBE.COM` gets them: the demo's loop
#            misses no refresh from starts that include the one with the heaviest frame
# Where the demo's frames or screens are compared, FILLMEM first leaves conventional memory full
# of a pattern, as a real PC's memory holds what earlier programs left.
set -euo pipefail
case=$1 build=$2 cube=$3 host_screen=$4 capture=$5 host_wrap=${6:-}
elf=${cube%.COM}.ELF
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/c"
cp "$build"/*.COM "$cube" "$work/c/"
bat=$work/c/RUN.BAT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# x_display SIZE TOOL...: an X display of the case's own (DISPLAY), ended with it; skipped where
# Xvfb or a tool is missing. It keeps running when a client leaves (-noreset): a poll that came
# and went before DOSBox connected would otherwise reset it under DOSBox.
x_display() {
  local size=$1 tool
  shift
  for tool in Xvfb "$@"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
  exec 5>"$work/display"
  Xvfb -displayfd 5 -screen 0 "${size}x24" -nolisten tcp -noreset 2>/dev/null &
  xvfb=$!
  exec 5>&-
  trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$work"' EXIT
  for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
  export DISPLAY=:$(head -1 "$work/display")
}

# Batch lines that append "LABEL N" to EL.TXT, N being the exit code of the program just run.
record() {
  for n in $(seq 0 254); do
    echo "IF ERRORLEVEL $n IF NOT ERRORLEVEL $((n + 1)) ECHO $1 $n >> EL.TXT"
  done
  echo "IF ERRORLEVEL 255 ECHO $1 255 >> EL.TXT"  # DOS reads 256 as 0
}

exit_code() {
  awk -v l="$1" '$1 == l { print $2 }' "$work/c/EL.TXT" 2>/dev/null | tr -d '\r'
}

# expect_exit LABEL CODE WHAT: fails unless the run recorded as LABEL ended with CODE.
expect_exit() {
  local code
  code=$(exit_code "$1")
  [ "$code" = "$2" ] || fail "$3: exit code '${code}', expected $2"
}

# The rows of a screen dump (cells, then cursor row, column, mode) as text.
rows() {
  python3 - "$1" <<'PY'
import sys
d = open(sys.argv[1], 'rb').read()
for r in range(25):
    print(bytes(d[(r * 80 + c) * 2] for c in range(80)).decode('cp437').rstrip())
print('cursor', d[4000], d[4001], 'mode', d[4002])
PY
}

# same_screen HOST DOS WHAT: fails unless DOS's screen dump is the virtual PC's, and shows how.
same_screen() {
  cmp -s "$1" "$2" && return
  fail "$3: the text screen differs from the virtual PC's"
  diff <(rows "$1") <(rows "$2") || true
  cmp -l "$1" "$2" | head -5 || true
}

run() {
  "$here/dosbox-headless.sh" "$work/c"
}

case $case in
credits | keys)
  if [ "$case" = credits ]; then
    cases=("011B")
  else
    # Alt+] is an extended key whose second code is 27, in both forms the BIOS gives; then grey
    # and plain arrows, Ctrl-C and letters, which must not end the loop.
    cases=("1B00" "1BE0" "48E0 2E03 1E61 4800 3062 011B")
  fi
  { echo "@echo off"
    for i in "${!cases[@]}"; do
      echo "FILLMEM"
      echo "KEYS ${cases[$i]}"
      echo "CUBE"
      record "run$i"
      echo "SCREEN S$i.BIN"
    done
  } >"$bat"
  run
  "$host_screen" "$work/host.bin" 011B
  for i in "${!cases[@]}"; do
    expect_exit "run$i" 0 "keys ${cases[$i]}"
    same_screen "$work/host.bin" "$work/c/S$i.BIN" "keys ${cases[$i]}"
  done
  ;;

memory)
  # What the demo keeps of its block, from the linker; LOWMEM leaves that plus 64,000 bytes, out
  # of which DOS must still take the demo's environment: the buffer cannot be had. A kilobyte
  # more and it can.
  kept=$(printf '%d' 0x$(nm "$elf" | awk '$3 == "__program_paragraphs" { print $1 }'))
  short=$((kept + 4000))
  enough=$((short + 64))
  # The report's location: the return address of the heap request in AllocateBuffer.
  where=$(objdump -d -m i8086 "$elf" |
    awk '/<_Z14AllocateBufferv>:/ { f = 1 } f && seen && !done { sub(":", "", $1); print $1; done = 1 }
         f && /call.*<_Z7HeapGett>/ { seen = 1 }')
  where=$(printf '%04X' $((0x$where - 0x100)))  # counted from the program's first byte
  { echo "@echo off"
    echo "LOWMEM $short CUBE.COM > REPORT.TXT"
    record short
    echo "LOWMEM $short CUBE.COM"
    echo "SCREEN LOW.BIN"
    echo "KEYS 011B"
    echo "LOWMEM $enough CUBE.COM"
    record enough
  } >"$bat"
  run
  expect_exit short 203 "with $short paragraphs"
  expected="Runtime error 203 at 0000:$where."$'\r'
  actual=$(cat "$work/c/REPORT.TXT" 2>/dev/null || true)
  [ "$actual" = "$expected" ] && [ "$(wc -c <"$work/c/REPORT.TXT")" = 33 ] ||
    fail "report: $(printf '%q' "$actual"), expected $(printf '%q' "$expected")"
  screen=$(rows "$work/c/LOW.BIN")
  echo "$screen" | grep -qx "cursor .* mode 3" || fail "the screen left text mode: $(echo "$screen" | tail -1)"
  echo "$screen" | grep -qF "Runtime error 203 at 0000:$where." || fail "no report on the screen"
  expect_exit enough 0 "with $enough paragraphs"
  ;;

frames)
  angles=("0 0 0 3" "10 200 37 6" "254 254 254 4" "64 128 192 5" "1 99 250 2")
  { echo "@echo off"
    for i in "${!angles[@]}"; do
      echo "FILLMEM"
      echo "FRAMES ${angles[$i]} F$i.BIN"
      record "frames$i"
    done
  } >"$bat"
  run
  for i in "${!angles[@]}"; do
    read -r x y z n <<<"${angles[$i]}"
    expect_exit "frames$i" 0 "FRAMES ${angles[$i]}"
    "$capture" --angles "$x,$y,$z" --frames "$n" --raw "$work/host$i.raw" >/dev/null
    cmp "$work/host$i.raw" "$work/c/F$i.BIN" || fail "angles $x,$y,$z: frames differ"
  done
  ;;

break)
  # BREAK raises the request half a second in, as the BIOS does, and types a key after it; it
  # fails the run itself (249, 250) if that key is still waiting or the break vector not restored.
  { echo "@echo off"
    echo "BREAK 9 CUBE.COM"
    record break
    echo "SCREEN BREAK.BIN"
    echo "KEYS 011B"
    echo "CUBE"
    record again
  } >"$bat"
  run
  expect_exit break 255 "after Ctrl-Break"
  state=$(rows "$work/c/BREAK.BIN" | tail -1)
  # Mode 13h has no text screen to show it, but the console's cursor has moved past "^C" and
  # its line end from the top-left corner where the mode set left it.
  [ "$state" = "cursor 1 0 mode 19" ] || fail "after Ctrl-Break: $state, expected cursor 1 0 mode 19"
  expect_exit again 0 "the next run"
  ;;

console)
  settings=(A B C)
  { echo "@echo off"
    for s in "${settings[@]}"; do
      echo "CONSOLE $s"
      record "console$s"
      echo "SCREEN C$s.BIN"
    done
  } >"$bat"
  run
  for s in "${settings[@]}"; do
    expect_exit "console$s" 0 "CONSOLE $s"
    "$host_screen" "$work/host$s.bin" --console "$s"
    same_screen "$work/host$s.bin" "$work/c/C$s.BIN" "console setting $s"
  done
  # In 40 columns, read as such without the virtual PC: the 200-character line fills five rows and
  # wraps after the last, so an empty row follows; then the 3-character line, "end" and the cursor.
  python3 - "$work/c/CC.BIN" <<'PY' || fail "console setting C: not 40 columns"
import sys
d = open(sys.argv[1], 'rb').read()
rows = [bytes(d[(r * 40 + c) * 2] for c in range(40)).rstrip(b' ') for r in range(25)]
full = all(len(r) == 40 for r in rows[17:22])
sys.exit(not (full and rows[22] == b'' and len(rows[23]) == 3 and rows[24] == b'end' and
              (d[4000], d[4001], d[4002]) == (24, 3, 1)))
PY
  ;;

mode40)
  # The console follows the mode in force: after 13h and 3 it writes at 80 columns again.
  modes=(1 0)
  { echo "@echo off"
    for m in "${modes[@]}"; do
      echo "SETMODE $m"
      echo "KEYS 011B"
      echo "CUBE"
      record "mode$m"
      echo "SCREEN M$m.BIN"
    done
  } >"$bat"
  run
  "$host_screen" "$work/host3.bin" 011B
  for m in "${modes[@]}"; do
    expect_exit "mode$m" 0 "from mode $m"
    "$host_screen" "$work/host$m.bin" --mode "$m" 011B
    same_screen "$work/host$m.bin" "$work/c/M$m.BIN" "from mode $m"
    # And the virtual PC's credits are those of a start in mode 3.
    cmp -s "$work/host3.bin" "$work/host$m.bin" || fail "from mode $m: not the credits of mode 3"
  done
  ;;

novga)
  # Without a VGA the demo would wait for a retrace that never comes (Hercules) or draw into a
  # mode the adapter lacks: it says so and ends before it takes anything over.
  line="This program needs a VGA display."
  for machine in cga ega hercules; do
    { echo "@echo off"
      echo "KEYS 011B"
      echo "CUBE > NOVGA.TXT"
      record novga
      echo "CUBE"
      echo "SCREEN N.BIN"
    } >"$bat"
    rm -f "$work/c/EL.TXT" "$work/c/NOVGA.TXT" "$work/c/N.BIN"
    DOSBOX_MACHINE=$machine DOSBOX_TIMEOUT=30 run || { fail "$machine: DOSBox did not end"; continue; }
    expect_exit novga 1 "$machine"
    [ "$(cat "$work/c/NOVGA.TXT" 2>/dev/null)" = "$line"$'\r' ] ||
      fail "$machine: printed $(printf '%q' "$(cat "$work/c/NOVGA.TXT" 2>/dev/null)")"
    # Read whole first: grep -q stops reading at its match, and under pipefail the writer's
    # broken pipe would count as a failure.
    screen=$(rows "$work/c/N.BIN")
    grep -qxF "$line" <<<"$screen" || fail "$machine: the line is not on the screen"
    # The Escape waits still: the demo read nothing and set no mode.
    tail -1 <<<"$screen" | grep -q 'mode [37]$' || fail "$machine: $(tail -1 <<<"$screen")"
  done
  # A VGA whose BIOS reports a monochrome analogue display is a VGA all the same.
  { echo "@echo off"
    echo "KEYS 011B"
    echo "MONO CUBE.COM"
    record mono
    echo "SCREEN M.BIN"
  } >"$bat"
  rm -f "$work/c/EL.TXT"
  DOSBOX_TIMEOUT=30 run || fail "mono: DOSBox did not end"
  expect_exit mono 0 "on a monochrome VGA"
  "$host_screen" "$work/host.bin" 011B
  same_screen "$work/host.bin" "$work/c/M.BIN" "on a monochrome VGA"
  ;;

pause)
  x_display 800x600 xdotool import
  { echo "@echo off"
    echo "TICKS T1.TXT"
    echo "CUBE"
    record pause
    echo "TICKS T2.TXT"
  } >"$bat"
  DOSBOX_WINDOW=1 DOSBOX_TIMEOUT=60 run &
  dosbox=$!
  window=$(timeout 60 xdotool search --sync --name DOSBox 2>/dev/null | head -1)
  [ -n "$window" ] || { fail "no DOSBox window"; exit 1; }
  # The screen: its checksum, then "cube" where a colour of the face ramp shows (some red and
  # some blue, no green), which no text screen has, else "text".
  shot() {
    import -window root -depth 8 ppm:- 2>/dev/null | python3 -c '
import hashlib, re, sys
data = sys.stdin.buffer.read()
header = re.match(rb"P6\s+\d+\s+\d+\s+\d+\s", data)
pixels = data[header.end():] if header else b""
mask = lambda channel, zero: int.from_bytes(
    pixels[channel::3].translate(bytes([zero] + [1 - zero] * 255)), "big")
print(hashlib.md5(data).hexdigest(), "cube" if mask(0, 0) & mask(1, 1) & mask(2, 0) else "text")'
  }
  key() { xdotool key --window "$window" "$1" 2>/dev/null; }
  # What DOSBox shows, waited for (at most a minute) however slowly it gets its turn: the cube
  # turning (a picture of it other than the one given), or holding still (two alike, 0.3 s
  # apart: it moves at every refresh), printed.
  turns() {
    local now
    for _ in $(seq 200); do
      now=$(shot)
      [ "$now" != "$1" ] && [[ $now == *cube ]] && return 0
      sleep 0.3
    done
    return 1
  }
  still() {
    local a b
    a=$(shot)
    for _ in $(seq 200); do
      sleep 0.3
      b=$(shot)
      [ "$a" = "$b" ] && [[ $b == *cube ]] && { echo "$b"; return 0; }
      a=$b
    done
    return 1
  }
  turns "" && turns "$(shot)" || fail "the cube does not turn"
  key Pause
  paused_at=$(date +%s%N)
  held=$(still) || fail "the picture never held still after Pause"
  sleep 3.5
  [ "$(shot)" = "$held" ] || fail "the picture moved while paused"
  key Escape
  paused_ms=$((($(date +%s%N) - paused_at) / 1000000))
  turns "$held" || fail "the cube did not go on after a key"
  [ -z "$(exit_code pause)" ] || fail "the key that ended the pause reached the demo"
  key Escape
  wait $dosbox || fail "DOSBox did not end"
  expect_exit pause 0 "after the pause"
  # The BIOS holds the program, not the emulator: the PC's clock ran on through the pause.
  ticks=$(($(cat "$work/c/T2.TXT") - $(cat "$work/c/T1.TXT")))
  [ $((ticks * 10000 / 182)) -ge "$paused_ms" ] ||
    fail "the PC saw $ticks timer ticks, less than the pause's $paused_ms ms"
  ;;

shown)
  # CAPTURE copies the screen at each of CUBE's key polls, right after its copy of the frame,
  # and reads its angles at the first, which are the random start angles advanced once.
  shown=12
  at=()
  for v in AngleX AngleY AngleZ; do
    at+=("$(nm "$elf" | awk -v v="$v" '$3 == v { print $1 }')")
  done
  { echo "@echo off"
    echo "FILLMEM"
    echo "CAPTURE $shown SHOWN.BIN ${at[*]} CUBE.COM"
    record shown
  } >"$bat"
  run
  expect_exit shown 0 "CAPTURE CUBE.COM"
  read -r x y z < <(od -An -tu1 -N3 "$work/c/SHOWN.BIN" 2>/dev/null)
  if [ -n "${z:-}" ]; then
    start="$(((x + 253) % 256)),$(((y + 255) % 256)),$(((z + 254) % 256))"
    "$capture" --angles "$start" --frames "$shown" --raw "$work/host.raw" >/dev/null
    tail -c +4 "$work/c/SHOWN.BIN" >"$work/shown.raw"
    cmp "$work/host.raw" "$work/shown.raw" || fail "from start angles $start: the frames differ"
  else
    fail "no angles captured"
  fi
  ;;

wrap)
  { echo "@echo off"
    echo "FILLMEM"
    echo "WRAP CASE.BIN PATTERN.BIN"
    record wrap
  } >"$bat"
  run
  expect_exit wrap 0 "WRAP"
  "$host_wrap" "$work/case.bin" "$work/pattern.bin"
  # 250 and 255 at (100, 50) and (101, 50) under colour 6: 0 and 5; the row below gets 6.
  python3 - "$work/c/CASE.BIN" <<'PY' || fail "the wrap-around case is wrong on DOS"
import sys
d = open(sys.argv[1], 'rb').read()
want = bytearray(64000)
want[50 * 320 + 101] = 5
want[51 * 320 + 100] = want[51 * 320 + 101] = 6  # the face's second row
sys.exit(d != bytes(want))
PY
  cmp "$work/case.bin" "$work/c/CASE.BIN" || fail "the case differs from the virtual PC's"
  cmp "$work/pattern.bin" "$work/c/PATTERN.BIN" || fail "the pattern differs from the virtual PC's"
  ;;

overlap)
  { echo "@echo off"
    echo "OVERLAP OVERLAP.TXT"
    record overlap
  } >"$bat"
  run
  expect_exit overlap 0 "OVERLAP"
  # Each write's name, then the first byte of the surface and of the screen left other than 0.
  expected="add 65535 65535
add-row 65535 65535
fill 65535 65535
move 65535 65535
fill-below 65535 65535
add-past-end 65535 65535
add-screen 65535 65535
fill-screen 65535 65535
move-screen 65535 65535"
  actual=$(tr -d '\r' < "$work/c/OVERLAP.TXT" 2>/dev/null || true)
  [ "$actual" = "$expected" ] || fail "a write that overlaps the surface or the screen was not forgotten:
$(diff <(echo "$expected") <(echo "$actual"))"
  ;;

config)
  # In a window, as make run-dos shows it, on an X display of its own.
  x_display 1280x1024 xdotool import convert compare
  { echo "@echo off"
    echo "LOOP 185 32 162 260 LOOP.TXT"
  } >"$bat"
  DOSBOX_WINDOW=1 DOSBOX_CONF="$here/../../platform/dos/dosbox.conf" DOSBOX_TIMEOUT=60 \
    "$here/dosbox-headless.sh" "$work/c" &
  dosbox=$!
  # The window's inside once the cube is on it (three shades of the faces' ramp from blue to red,
  # where green is 0): 4:3 at 960 x 720, and sharp, each pixel a block 3 wide that no smoothing
  # has blended into the next.
  shot=$work/shot.png seen=false
  ramp() {
    convert "$shot" -format %c histogram:info:- 2>/dev/null |
      awk -F'[(),]' '$2 > 0 && $3 == 0 && $4 > 0 { n++ } END { print n + 0 }'
  }
  while kill -0 $dosbox 2>/dev/null; do
    window=$(xdotool search --name DOSBox 2>/dev/null | tail -1 || true)
    if [ -n "$window" ] && timeout -s KILL 10 import -window "$window" "$shot" 2>/dev/null &&
      [ "$(ramp)" -ge 3 ]; then
      seen=true
      break
    fi
    sleep 0.1
  done
  wait $dosbox || fail "DOSBox did not end by itself"
  if ! $seen; then
    fail "the cube never showed in DOSBox's window"
  else
    size=$(identify -format '%w %h' "$shot")
    read -r width height <<<"$size"
    [ "${width}x$height" = 960x720 ] || fail "DOSBox's window is ${width}x$height, not 960x720"
    convert "$shot" -sample "$((width / 3))x$height!" -sample "${width}x$height!" "$work/blocks.png"
    blended=$(compare -metric AE "$shot" "$work/blocks.png" null: 2>&1 || true)
    blended=${blended%% *}  # ImageMagick 7 adds the share in brackets
    [ "$blended" = 0 ] || fail "DOSBox's picture is not sharp: $blended pixels differ from 3-wide blocks"
  fi
  if grep -i "not a valid value" "$work/c/dosbox.log"; then fail "dosbox.conf has invalid settings"; fi
  result=$(tr -d '\r' <"$work/c/LOOP.TXT" 2>/dev/null || true)
  [[ "$result" =~ ^frames\ 260\ .*\ missed\ 0$ ]] ||
    fail "at the settings of make run-dos: '$result', expected 260 frames and none missed"
  ;;

defaults)
  # The start with the heaviest frame of all (bench/heaviest-frame.sh), the start that had it
  # before the clear and the copy kept to what changed, and two more.
  starts=("185 32 162" "42 0 66" "40 20 10" "0 0 0")
  { echo "@echo off"
    for i in "${!starts[@]}"; do
      echo "FILLMEM"
      echo "LOOP ${starts[$i]} 260 L$i.TXT"
    done
  } >"$bat"
  DOSBOX_TIMEOUT=120 "$here/dosbox-headless.sh" "$work/c" defaults
  for i in "${!starts[@]}"; do
    result=$(tr -d '\r' <"$work/c/L$i.TXT" 2>/dev/null || true)
    [[ "$result" =~ ^frames\ 260\ .*\ missed\ 0$ ]] ||
      fail "from ${starts[$i]} at DOSBox's defaults: '$result', expected 260 frames and none missed"
  done
  ;;

*)
  echo "dos-test: unknown case $case" >&2
  exit 2
  ;;
esac

[ $failures -eq 0 ] && echo "PASS: $case"
exit $((failures > 0))
