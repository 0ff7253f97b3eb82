#!/usr/bin/env bash
# The capture tool from the outside: what it writes, what it prints, its exit status, and that
# no output, refused or failed, costs a file that the tool did not make.
set -u
capture=$(realpath "$1")
dir=$(mktemp -d) log=$(mktemp -d)
trap 'chmod -R u+w "$dir"; rm -rf "$dir" "$log"' EXIT
err=$log/err
cd "$dir" || exit 1
fail() { echo "FAIL: $*"; exit 1; }
run() { timeout 20 "$capture" "$@"; }
outputs=(raw text png gif y4m webp text-png)

run --frames 3 --raw f.bin --text t.txt || fail "normal run exited $?"
[ "$(stat -c %s f.bin)" -eq 192000 ] || fail "3 frames are not 192000 bytes"
[ "$(wc -l < t.txt)" -eq 25 ] || fail "text screen is not 25 lines"
grep -q '^ *Code∙∙∙∙∙∙∙∙∙∙Quillon$' t.txt || fail "credits missing from the text screen"

run --memory 1000 > out; code=$?
[ $code -eq 203 ] || fail "--memory 1000 exited $code"
grep -qaE '^Runtime error 203 at [0-9A-F]{4}:[0-9A-F]{4}\.'$'\r''$' out || fail "report: $(od -c out)"
[ "$(stat -c %s out)" -eq 33 ] || fail "stdout holds more than the report"

run --frames 5 --break-at 2 --raw b.bin; code=$?
[ $code -eq 255 ] || fail "--break-at 2 exited $code"
[ "$(stat -c %s b.bin)" -eq 128000 ] || fail "break at 2 presented other than 2 frames"

# Started at different times of day, the cube starts at different angles.
for i in 1 2 3; do
  run --raw "start$i.bin" || fail "random start $i"
  sleep 0.05
done
[ "$(md5sum start?.bin | cut -d' ' -f1 | sort -u | wc -l)" -eq 3 ] ||
  fail "three runs at different times started at the same angles"
rm -f start?.bin

# Usage errors: exit 2, and nothing made, emptied or replaced.
echo earlier > keep
ln keep hardlink && ln -s keep symlink
before=$(ls -lA --time-style=+%s.%N)
# Each case with the line that says why; both programs read options by one rule (--name VALUE
# or --name=VALUE, a value given once), and a range error names both limits.
usage_cases=(
  "--frames 0|--frames takes a whole number from 1 to 100000000"
  "--frames=100000001|--frames takes a whole number from 1 to 100000000"
  "--break-at 0|--break-at takes a whole number from 1 to 100000000"
  "--memory -1|--memory takes a number of bytes from 0 to 268435455"
  "--scale=17|--scale takes a whole number from 1 to 16"
  "--angles 1,2|--angles takes X,Y,Z, each a whole number from 0 to 254"
  "--angles=1,2,255|--angles takes X,Y,Z, each a whole number from 0 to 254"
  "--bogus|unknown option --bogus"
  "--bogus=1|unknown option --bogus"
  "frames|unexpected argument 'frames'"
  "--raw|--raw needs a value"
  "--aspect=yes|--aspect takes no value"
  "--frames 3 --frames=4|--frames is given twice"
  "--png a.png --png b.png|--png is given twice"
  "--raw=a.raw --text t --raw b.raw|--raw is given twice"
  "--aspect --aspect|--aspect is given twice"
  "--help --help|--help is given twice"
  "--help --bogus|unknown option --bogus"
  "--version --frames 0|--frames takes a whole number from 1 to 100000000"
  "--help --png a.png --scale 0|--scale takes a whole number from 1 to 16"
  "--raw ''|--raw needs a file name (- for standard output)"
  "--text=|--text needs a file name (- for standard output)"
  "--png ''|--png needs a file name (- for standard output)"
  "--gif ''|--gif needs a file name (- for standard output)"
  "--y4m ''|--y4m needs a file name (- for standard output)"
  "--webp=|--webp needs a file name (- for standard output)"
  "--text-png ''|--text-png needs a file name (- for standard output)"
  "--raw - --gif -|only one output can go to standard output"
  "--y4m - --png -|only one output can go to standard output"
  "--webp - --text -|only one output can go to standard output"
  "--raw keep --y4m keep|keep and keep are the same file"
  "--text keep --png ./keep|keep and ./keep are the same file"
  "--gif keep --text-png $dir/keep|$dir/keep and keep are the same file"
  "--webp keep --y4m ./keep|./keep and keep are the same file"
  "--png keep --gif hardlink|keep and hardlink are the same file"
  "--raw symlink --text keep|symlink and keep are the same file"
  "--y4m hardlink --text-png symlink|symlink and hardlink are the same file"
)
for entry in "${usage_cases[@]}"; do
  case=${entry%%|*} why=${entry#*|}
  eval "set -- $case"
  run "$@" >/dev/null 2>"$err"; code=$?
  [ $code -eq 2 ] || fail "'$case' exited $code, not 2"
  [ "$(head -1 "$err")" = "cube-capture: $why" ] || fail "'$case' said: $(head -1 "$err")"
  [ "$(ls -lA --time-style=+%s.%N)" = "$before" ] || fail "'$case' changed the folder"
done
run --frames=3 --raw=f.bin --angles=1,2,3 || fail "--name=value exited $?"
[ "$(stat -c %s f.bin)" -eq 192000 ] || fail "--frames=3 --raw=f.bin did not write 3 frames"
run --help | grep -q -- '--y4m FILE' || fail "--help"

# Outputs that cannot be opened stop the run before the demo starts: one line naming the file
# and the reason, exit 1, and the other outputs (even one opened first) untouched.
mkdir adir && echo inside > adir/file
echo read-only > ro && chmod 444 ro
bad_targets=("adir:Is a directory" "ro:Permission denied" "no/such/x:No such file or directory"
             "adir/file/x:Not a directory")
for opt in "${outputs[@]}"; do
  other=--raw; [ "$opt" = raw ] && other=--text
  for bad in "${bad_targets[@]}"; do
    target=${bad%%:*} reason=${bad#*:}
    before=$(ls -lAR --time-style=+%s.%N)
    run --frames 3 "$other" keep "--$opt" "$target" 2>"$err"; code=$?
    [ $code -eq 1 ] || fail "--$opt $target exited $code"
    [ "$(cat "$err")" = "cube-capture: $target: $reason" ] || fail "--$opt $target said: $(cat "$err")"
    [ "$(ls -lAR --time-style=+%s.%N)" = "$before" ] || fail "--$opt $target changed the folder"
    [ "$(cat keep)" = earlier ] && [ "$(cat ro)" = read-only ] && [ "$(cat adir/file)" = inside ] ||
      fail "--$opt $target changed a file"
  done
done

# A failed write stops the run at once (the frames asked for would take hours), with one line
# naming the file and the reason, exit 1; a device stays as it was, an earlier file whole.
for opt in "${outputs[@]}"; do
  # (the streams are written frame by frame, the pictures and the screen at the end)
  frames=3
  case $opt in raw | gif | y4m) frames=100000000 ;; esac
  run --frames $frames "--$opt" /dev/full 2>"$err"; code=$?
  [ $code -eq 1 ] || fail "--$opt /dev/full exited $code"
  [ "$(cat "$err")" = "cube-capture: /dev/full: No space left on device" ] ||
    fail "--$opt /dev/full said: $(cat "$err")"
  [ -c /dev/full ] || fail "--$opt removed /dev/full"
  # The file size limit reached (what a full disk does to the first byte too).
  echo earlier > limited
  before=$(ls -lA --time-style=+%s.%N)
  # (standard error through a pipe, since the limit holds for any file)
  (ulimit -f 0; exec timeout 20 "$capture" --frames 3 "--$opt" limited 2>&1) | cat > "$err"
  code=${PIPESTATUS[0]}
  [ $code -eq 1 ] || fail "--$opt over the size limit exited $code"
  [ "$(cat "$err")" = "cube-capture: limited: File too large" ] || fail "--$opt limited said: $(cat "$err")"
  [ "$(ls -lA --time-style=+%s.%N)" = "$before" ] || fail "--$opt over the size limit left a file"
done

# The demo's own end decides the exit status. With error 203 there is no frame: the pictures
# and the video write nothing and keep what was there; the frames (none) and the screens are
# written.
for opt in png gif y4m webp; do echo earlier > "old.$opt"; done
run --memory 1000 --png old.png --gif old.gif --y4m old.y4m --webp old.webp --raw none.raw \
  --text none.txt >/dev/null 2>"$err"; code=$?
[ $code -eq 203 ] || fail "pictures with error 203 exited $code"
for opt in png gif y4m webp; do
  [ "$(cat "old.$opt")" = earlier ] || fail "error 203 replaced the earlier $opt"
  grep -qx "cube-capture: old.$opt not written: no mode 13h frame was shown" "$err" ||
    fail "no word about $opt: $(cat "$err")"
done
[ -f none.raw ] && [ ! -s none.raw ] && [ "$(wc -l < none.txt)" -eq 25 ] ||
  fail "error 203 did not write the frames and the screen"
# Nor a byte into standard output, which cannot be discarded as a file can.
for opt in png gif y4m webp; do
  run --memory 1000 "--$opt" - 2>/dev/null > out
  [ ! -s out ] || fail "--$opt - with error 203 wrote: $(od -c out | head -2)"
done

# A finished output replaces an earlier file whole, with that file's permissions, through a
# symbolic link into the file it names; no temporary file is left. (604, since 600 is what the
# temporary file is made with anyway.)
echo earlier > mine && chmod 604 mine
echo earlier > linked && ln -s linked link
run --angles 1,2,3 --frames 2 --raw mine --y4m link || fail "replacing run exited $?"
[ "$(stat -c '%s %a' mine)" = "128000 604" ] || fail "replaced raw: $(stat -c '%s %a' mine)"
[ -L link ] && [ "$(head -c 9 linked)" = YUV4MPEG2 ] || fail "the link was not written through"
[ -z "$(ls -A | grep '^\.')" ] || fail "temporary files left: $(ls -A)"
# A new file has the permissions the umask leaves, for every output.
for opt in "${outputs[@]}"; do
  (umask 027; exec timeout 20 "$capture" --frames 2 "--$opt" "new.$opt") || fail "new --$opt exited $?"
  [ "$(stat -c %a "new.$opt")" = 640 ] || fail "new --$opt has mode $(stat -c %a "new.$opt")"
done

# A pipe is written as it is and stays a pipe.
mkfifo fifo
timeout 20 cat fifo > from-fifo &
run --frames 2 --raw fifo || fail "--raw into a pipe exited $?"
wait
[ -p fifo ] && [ "$(stat -c %s from-fifo)" -eq 128000 ] || fail "the pipe did not carry 2 frames"

# "-" is standard output, byte for byte what the file gets; the demo's own report then goes to
# standard error.
for opt in "${outputs[@]}"; do
  run --angles 1,2,3 --frames 3 "--$opt" file.out || fail "--$opt to a file exited $?"
  run --angles 1,2,3 --frames 3 "--$opt" - > stdout.out || fail "--$opt - exited $?"
  cmp -s file.out stdout.out || fail "--$opt - differs from the file"
done
# A name of standard output writes through it, so that a shell's >> still appends.
echo first > appended
run --text /dev/stdout >> appended || fail "--text /dev/stdout exited $?"
[ "$(head -1 appended)" = first ] && [ "$(wc -l < appended)" -eq 26 ] ||
  fail "--text /dev/stdout >> did not append: $(head -2 appended)"
run --raw - --text /dev/stdout > appended 2>/dev/null; code=$?
[ $code -eq 2 ] || fail "- and /dev/stdout together exited $code"
# Refused once every output is open, two of them on standard output have written nothing there.
run --y4m - --gif - 2>/dev/null | cat > out; code=${PIPESTATUS[0]}
[ $code -eq 2 ] && [ ! -s out ] ||
  fail "--y4m - --gif - into a pipe exited $code, wrote $(stat -c %s out) bytes"
# Into a pipe too, two outputs onto one stream are refused however they are named; the null
# device, which keeps nothing, may take several.
same_stream=(
  "--text - --raw /dev/stdout" "--raw /dev/stdout --gif /proc/self/fd/1"
  "--y4m /dev/fd/1 --text -" "--png /dev/stdout --text-png /dev/stdout"
)
for case in "${same_stream[@]}"; do
  run $case 2>"$err" | cat > out; code=${PIPESTATUS[0]}
  [ $code -eq 2 ] || fail "'$case' into a pipe exited $code, not 2"
  grep -q '^cube-capture: .* go into one stream$' "$err" || fail "'$case' said: $(head -1 "$err")"
  [ ! -s out ] || fail "'$case' wrote into the pipe"
done
run --raw /dev/null --gif /dev/null --text /dev/null || fail "outputs to /dev/null exited $?"
run --raw /dev/zero --y4m /dev/zero || fail "outputs to /dev/zero exited $?"
run --text /dev/full --png /dev/full 2>"$err"; code=$?
[ $code -eq 1 ] && [ "$(cat "$err")" = "cube-capture: /dev/full: No space left on device" ] ||
  fail "outputs to /dev/full exited $code: $(cat "$err")"
# Another memory device keeps what it is given: the random generators' pool, the kernel's log
# (writable by root alone), each refused two outputs before anything is written. (Should that
# fail, only a short text screen reaches the log: with error 203 no frame is shown.)
other_devices=(/dev/urandom)
if (exec 3>/dev/kmsg) 2>/dev/null; then
  other_devices+=(/dev/kmsg)
else
  echo "NOTE: /dev/kmsg cannot be written here (root can): two outputs into it not tried"
fi
for device in "${other_devices[@]}"; do
  run --memory 1000 --text "$device" --png "$device" 2>"$err"; code=$?
  said=$(head -1 "$err")
  [ $code -eq 2 ] && [ "$said" = "cube-capture: $device and $device go into one stream" ] ||
    fail "two outputs to $device exited $code: $said"
done
# Standard output named otherwise is standard output too: the report keeps out of it.
run --memory 1000 --raw /dev/stdout 2>"$err" | cat > out
[ ! -s out ] && grep -q '^Runtime error 203' "$err" || fail "the report went into /dev/stdout's pipe"
run --memory 1000 --raw - > out 2>"$err"; code=$?
[ $code -eq 203 ] && [ ! -s out ] && grep -q '^Runtime error 203' "$err" ||
  fail "with stdout taken the report did not go to stderr"

# A closed standard stream never gets a file's bytes, nor a file the stream's: the report and
# the diagnostics fail as on a closed stream, and the screen is written as it always is.
run --memory 1000 --text reference.txt >/dev/null 2>&1
for closed in '>&-' '2>&-' '<&-' '>&- 2>&-'; do
  rm -f closed.txt
  eval 'run --memory 1000 --text closed.txt --png none.png >/dev/null 2>&1' "$closed"; code=$?
  [ $code -eq 203 ] || fail "with $closed the run exited $code, not 203"
  cmp -s closed.txt reference.txt || fail "with $closed the text screen holds: $(head -c 200 closed.txt)"
done
run --memory 1000 >&- 2>"$err"
[ "$(cat "$err")" = "cube-capture: write error: Bad file descriptor" ] ||
  fail "the report into a closed standard output said: $(cat "$err")"
run --text - >&- 2>"$err"; code=$?
[ $code -eq 1 ] && [ "$(cat "$err")" = "cube-capture: standard output: Bad file descriptor" ] ||
  fail "--text - into a closed standard output exited $code: $(cat "$err")"
# --help and --version that cannot be written fail, with one line, as other tools do.
for option in --help --version; do
  run $option >/dev/full 2>"$err"; code=$?
  [ $code -eq 1 ] && [ "$(cat "$err")" = "cube-capture: write error: No space left on device" ] ||
    fail "$option into /dev/full exited $code: $(cat "$err")"
done

# Ended by a signal halfway (SIGINT is Ctrl-C), the run leaves the earlier file and no temporary
# one; the signal ends it as it would have.
for signal in INT TERM HUP; do
  echo earlier > sig.png
  # (a background job of a script would have SIGINT ignored)
  timeout 20 env --default-signal=INT "$capture" --frames 100000000 --png sig.png &
  pid=$!
  sleep 0.5
  pkill -"$signal" -P $pid
  wait $pid 2>/dev/null; code=$?
  [ $code -eq $((128 + $(kill -l $signal))) ] || fail "SIG$signal ended the run with $code"
  [ "$(cat sig.png)" = earlier ] || fail "SIG$signal cost the earlier file"
  [ -z "$(ls -A | grep '^\.')" ] || fail "temporary files left after SIG$signal: $(ls -A)"
done
# A signal ignored by whoever started the tool stays ignored (nohup, a shell's background job).
timeout 20 sh -c 'trap "" INT TERM HUP; exec "$0" --frames 100000000 --raw /dev/null' "$capture" &
pid=$!
sleep 0.5
for signal in INT TERM HUP; do pkill -"$signal" -P $pid; done
sleep 0.5
pgrep -P $pid >/dev/null || fail "an ignored signal ended the run"
pkill -KILL -P $pid
wait $pid 2>/dev/null
echo "capture: all checks passed"
