#!/usr/bin/env bash
# scripts/install-deps meeting packages that dpkg reports half set up (unpacked, half installed,
# half configured, awaiting triggers, needing a reinstall), through a dpkg-query of ours on the
# PATH: with everything it needs there it says so and goes on; with something to install it
# stops before apt-get, with the line that says what to run. apt-get and sudo are ours too, so
# nothing is ever installed.
# usage: install_deps_test.sh SOURCE_DIR
set -u
src=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

mkdir "$dir/bin"
# Every package it asks for is installed, but $MISSING; the list of all holds one more, `other`,
# in the state $OTHER.
cat > "$dir/bin/dpkg-query" <<'EOF'
#!/bin/sh
case "$*" in
*'${binary:Package}'*) printf 'ii  libc6:amd64\n%s other\n' "$OTHER" ;;
*'${Status}'*)
  for package; do :; done
  [ "$package" != "$MISSING" ] || exit 1
  printf 'install ok installed' ;;
*) exit 2 ;;
esac
EOF
printf '#!/bin/sh\necho "apt-get $*" >> "%s/apt-get.log"\n' "$dir" > "$dir/bin/apt-get"
printf '#!/bin/sh\nexec env "$@"\n' > "$dir/bin/sudo"
chmod +x "$dir/bin/"*

# Away from any install that runs on this machine meanwhile, where namespaces can be had: in a
# process namespace of its own it sees no other dpkg or apt to wait for, and over dpkg's folder
# of half-written updates an empty one.
mkdir "$dir/updates"
alone=()
for how in "" -r; do
  # shellcheck disable=SC2016  # for the inner shell
  try=(unshare ${how:+"$how"} --pid --fork --mount --mount-proc sh -c
    'mount --bind "$0" /var/lib/dpkg/updates && exec "$@"' "$dir/updates")
  if "${try[@]}" true 2>/dev/null; then alone=("${try[@]}"); break; fi
done

# STATE (dpkg's abbreviation: wanted, state, error), what is missing, and whether it is half set
# up. "rc " (removed, its configuration kept) and "un " (never installed) are not.
cases=(
  "ii |-|no" "rc |-|no" "un |-|no"
  "iU |-|yes" "iH |-|yes" "iF |-|yes" "iW |-|yes" "it |-|yes" "iiR|-|yes"
  "ii |cmake|no" "iF |cmake|yes" "iU |cmake|yes"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r state missing half <<< "$entry"
  rm -f "$dir/apt-get.log"
  out=$(OTHER=$state MISSING=$missing PATH="$dir/bin:$PATH" timeout 60 "${alone[@]}" \
    "$src/scripts/install-deps" run 2>&1)
  status=$?
  what="'$state' with ${missing/#-/nothing} missing"
  said=$(grep -c 'dpkg has packages half set up: other ' <<< "$out")
  if [ "$half" = yes ]; then
    [ "$said" = 1 ] || fail "$what: not said to be half set up: $out"
  else
    [ "$said" = 0 ] || fail "$what: said to be half set up: $out"
  fi
  if [ "$missing" = - ]; then
    [ $status -eq 0 ] || fail "$what: exited $status: $out"
  elif [ "$half" = yes ]; then
    [ $status -eq 1 ] || fail "$what: exited $status, not 1: $out"
    [ ! -e "$dir/apt-get.log" ] || fail "$what: apt-get was run: $(cat "$dir/apt-get.log")"
  else
    grep -q 'install .*cmake' "$dir/apt-get.log" 2>/dev/null || fail "$what: cmake was not installed: $out"
  fi
done
[ ${#alone[@]} -gt 0 ] ||
  echo "NOTE: no namespaces here: an install running meanwhile could have held a case up or failed it"
[ $failed -eq 0 ] && echo "install-deps: every state of dpkg's told apart"
exit $failed
