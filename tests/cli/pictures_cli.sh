#!/usr/bin/env bash
# The capture tool's picture options from the outside: sizes, frame counts, delays, failures.
set -u
capture=$1
command -v identify >/dev/null || { echo "SKIP: ImageMagick's identify is missing"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
describe() { timeout 20 identify -format '%m %Wx%H %T|' "$1"; }

timeout 20 "$capture" --angles 1,2,3 --frames 5 --scale 3 --aspect \
  --png "$dir/p.png" --gif "$dir/g.gif" --webp "$dir/w.webp" --text-png "$dir/t.png" ||
  fail "picture run exited $?"
[ "$(describe "$dir/p.png")" = "PNG 960x720 0|" ] || fail "png: $(describe "$dir/p.png")"
[ "$(timeout 20 identify -format '%[png:IHDR.color-type-orig]' "$dir/p.png")" = 3 ] ||
  fail "png is not indexed"
# Frames 1, 3 and 5 of five, each shown for two refreshes (2.85 centiseconds).
[ "$(describe "$dir/g.gif")" = "GIF 960x720 3|GIF 960x720 3|GIF 960x720 3|" ] ||
  fail "gif: $(describe "$dir/g.gif")"
# All five frames, each 14 or 15 ms: 1 in hundredths, or 2 where ImageMagick (7) rounds 15 up.
# (capture_outputs reads the times exactly.)
[[ "$(describe "$dir/w.webp")" =~ ^(WEBP\ 960x720\ [12]\|){5}$ ]] ||
  fail "webp: $(describe "$dir/w.webp")"
[ "$(describe "$dir/t.png")" = "PNG 720x400 0|" ] || fail "text png: $(describe "$dir/t.png")"

timeout 20 "$capture" --frames 2 --png "$dir/small.png" --gif "$dir/small.gif" || fail "small run"
[ "$(describe "$dir/small.png")" = "PNG 320x200 0|" ] || fail "small png: $(describe "$dir/small.png")"
[ "$(describe "$dir/small.gif")" = "GIF 320x200 3|" ] || fail "small gif: $(describe "$dir/small.gif")"

# No graphics frame at all (error 203): nothing to write, no file left behind, and the demo's
# own exit code.
timeout 20 "$capture" --memory 1000 --png "$dir/none.png" --gif "$dir/none.gif" \
  --webp "$dir/none.webp" >/dev/null 2>&1
code=$?
[ $code -eq 203 ] || fail "--png without a frame exited $code"
[ ! -e "$dir/none.png" ] && [ ! -e "$dir/none.gif" ] && [ ! -e "$dir/none.webp" ] ||
  fail "a file was left without a frame"
[ -z "$(ls -A "$dir" | grep '^\.')" ] || fail "temporary files left: $(ls -A "$dir")"

for bad in "--scale 0" "--scale 17" "--scale" "--png" "--gif" "--y4m" "--webp" "--text-png"; do
  timeout 20 "$capture" $bad 2>/dev/null; code=$?
  [ $code -eq 2 ] || fail "'$bad' exited $code, not 2"
done
echo "pictures: all checks passed"
