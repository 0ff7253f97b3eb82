#!/usr/bin/env bash
# The capture tool on a full filesystem: a small tmpfs in a mount namespace of its own (as root,
# or in a user namespace where the system allows one). Every output fails with one line and
# exit 1, keeps the earlier file whole and leaves no temporary file or used space behind.
set -u
capture=$(realpath "$1")
if [ "${CUBE_IN_NAMESPACE:-}" != 1 ]; then
  if [ "$(id -u)" -eq 0 ]; then namespace=(unshare --mount)
  else namespace=(unshare --user --map-root-user --mount); fi
  if ! "${namespace[@]}" true 2>/dev/null; then
    echo "SKIP: a small filesystem of our own needs root or user namespaces"
    exit 77
  fi
  CUBE_IN_NAMESPACE=1 exec "${namespace[@]}" "$0" "$capture"
fi
disk=$(mktemp -d) log=$(mktemp -d)
trap 'cd /; umount "$disk" 2>/dev/null; rm -rf "$disk" "$log"' EXIT
if ! mount -t tmpfs -o size=1m tmpfs "$disk" 2>"$log/mount"; then
  echo "SKIP: cannot mount a tmpfs: $(cat "$log/mount")"
  exit 77
fi
cd "$disk" || exit 1
fail() { echo "FAIL: $*"; exit 1; }
outputs=(raw text png gif y4m text-png)

for opt in "${outputs[@]}"; do echo earlier > "earlier.$opt"; done
# The disk full to the last block.
dd if=/dev/zero of=filler bs=4k 2>/dev/null
[ "$(stat -f -c %a .)" -eq 0 ] || fail "the disk is not full"
before=$(ls -lA --time-style=+%s.%N)
for opt in "${outputs[@]}"; do
  timeout 20 "$capture" --frames 3 "--$opt" "earlier.$opt" 2>"$log/err"; code=$?
  [ $code -eq 1 ] || fail "--$opt on a full disk exited $code"
  [ "$(cat "$log/err")" = "cube-capture: earlier.$opt: No space left on device" ] ||
    fail "--$opt on a full disk said: $(cat "$log/err")"
  [ "$(ls -lA --time-style=+%s.%N)" = "$before" ] || fail "--$opt changed the disk: $(ls -lA)"
done

# Room for a few frames, not for all: the run stops when it is full, and the earlier frames
# stay whole; the space the attempt took is free again.
rm filler
dd if=/dev/zero of=filler bs=4k count=200 2>/dev/null
free=$(stat -f -c %a .)
timeout 20 "$capture" --frames 100 --raw earlier.raw 2>"$log/err"; code=$?
[ $code -eq 1 ] || fail "100 frames on a nearly full disk exited $code"
[ "$(cat earlier.raw)" = earlier ] || fail "the earlier frames were lost"
[ "$(stat -f -c %a .)" -eq "$free" ] || fail "the failed run left space in use"
timeout 20 "$capture" --frames 2 --raw earlier.raw || fail "2 frames that fit exited $?"
[ "$(stat -c %s earlier.raw)" -eq 128000 ] || fail "2 frames that fit were not written"
echo "full disk: all checks passed"
