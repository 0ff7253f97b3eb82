#!/usr/bin/env bash
# The capture tool from the outside: what it writes, what it prints, its exit status.
set -u
capture=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

timeout 20 "$capture" --frames 3 --raw "$dir/f.bin" --text "$dir/t.txt" || fail "normal run exited $?"
[ "$(stat -c %s "$dir/f.bin")" -eq 192000 ] || fail "3 frames are not 192000 bytes"
[ "$(wc -l < "$dir/t.txt")" -eq 25 ] || fail "text screen is not 25 lines"
grep -q '^ *Code∙∙∙∙∙∙∙∙∙∙Quillon$' "$dir/t.txt" || fail "credits missing from the text screen"

timeout 20 "$capture" --memory 1000 > "$dir/out"; code=$?
[ $code -eq 203 ] || fail "--memory 1000 exited $code"
grep -qaE '^Runtime error 203 at [0-9A-F]{4}:[0-9A-F]{4}\.'$'\r''$' "$dir/out" || fail "report: $(od -c "$dir/out")"
[ "$(stat -c %s "$dir/out")" -eq 33 ] || fail "stdout holds more than the report"

timeout 20 "$capture" --frames 5 --break-at 2 --raw "$dir/b.bin"; code=$?
[ $code -eq 255 ] || fail "--break-at 2 exited $code"
[ "$(stat -c %s "$dir/b.bin")" -eq 128000 ] || fail "break at 2 presented other than 2 frames"

for bad in "--frames 0" "--angles 1,2" "--angles 1,2,255" "--bogus" "--raw"; do
  timeout 20 "$capture" $bad 2>/dev/null; code=$?
  [ $code -eq 2 ] || fail "'$bad' exited $code, not 2"
done
timeout 20 "$capture" --help | grep -q -- '--angles' || fail "--help"
echo "capture: all checks passed"
