#!/usr/bin/env bash
# The Debian package on this very system: built, checked by lintian, installed with dpkg, used from
# the PATH, removed, and nothing of it left. It needs root; it leaves alone a system that has a
# cube package or any of the package's files already.
# usage: deb_test.sh BUILD_DIR VERSION SOURCE_DIR
set -u
build=$1 version=$2 src=$3
[ "$(id -u)" -eq 0 ] || { echo "SKIP: installing a package with dpkg needs root (CI runs as root)"; exit 77; }
# One run at a time on this machine, whichever checkout it comes from.
exec 9> /run/lock/cube-package-test.lock
timeout 600 flock 9 || { echo "FAIL: another package test held its lock for 10 minutes"; exit 1; }
dir=$(mktemp -d)
installed=0
fail() { echo "FAIL: $*"; exit 1; }
# Runs a checker: it passes when it exits 0 and says nothing.
silent() { local out; out=$("$@" 2>&1) && [ -z "$out" ] && return 0; echo "$out"; return 1; }

# dpkg waits for no one: retried while apt or another dpkg holds its lock.
dpkg_locked() {
  local out
  for _ in $(seq 120); do
    out=$(timeout 120 dpkg "$@" 2>&1) && return 0
    grep -qi 'lock' <<< "$out" || { echo "$out"; return 1; }
    sleep 1
  done
  echo "$out"
  return 1
}
cleanup() {
  [ $installed -eq 1 ] && dpkg_locked --purge cube >/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT

known=$(dpkg-query -W -f='${db:Status-Abbrev}' cube 2>/dev/null)
[ -z "$known" ] || { echo "SKIP: dpkg already knows a package cube ($known): left alone"; exit 77; }

# Made as usual (umask 022), and by someone whose umask keeps everything to themselves (077).
for mask in 022 077; do
  (umask $mask && timeout 120 cpack -G DEB --config "$build/CPackConfig.cmake" -B "$dir/$mask") \
    > "$dir/cpack.log" 2>&1 || { cat "$dir/cpack.log"; fail "cpack under umask $mask exited non-zero"; }
done
deb=$(ls "$dir"/022/cube_"$version"_*.deb 2>/dev/null)
[ -f "$deb" ] || fail "no cube_${version}_*.deb made: $(ls "$dir/022")"
# Whatever the umask, the same package: folders 0755 and files 0644 or 0755 (as lintian wants,
# and users need to read them).
contents() { dpkg-deb -c "$1" | awk '{ print $1, $2, $NF }'; }
private=$(ls "$dir"/077/cube_"$version"_*.deb)
[ "$(contents "$private")" = "$(contents "$deb")" ] || fail "made under umask 077 the package differs:
$(diff <(contents "$deb") <(contents "$private"))"

# The dependencies were worked out from the programs' libraries: each depended on is the package
# that holds one of them here (their names differ between releases, as with libchafa0t64).
depends=$(dpkg-deb -f "$deb" Depends)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for so in libSDL2-2.0.so.0 libchafa.so.0 libtermkey.so.1 libpng16.so.16 libgif.so.7 \
  libwebpmux.so.3 libwebp.so.7 libc.so.6; do
  owner=$(dpkg -S "*/$multiarch/$so" 2>/dev/null | head -1)
  [ -n "$owner" ] || fail "no package holds $so"
  lib=${owner%%:*}
  grep -qE "(^|, )$lib( |,|$)" <<< "$depends" || fail "Depends lacks $lib (for $so): $depends"
done

# lintian finds no error and nothing to warn of; each of its notes is one the README explains.
command -v lintian >/dev/null || fail "lintian is missing (scripts/install-deps installs it)"
timeout 300 lintian -i -I --pedantic "$deb" > "$dir/lintian.log" 2>&1
tags=$(grep -E '^[EWIPX]: ' "$dir/lintian.log")
timeout 300 lintian -i -I --pedantic "$private" > "$dir/lintian-077.log" 2>&1
[ "$(grep -E '^[EWIPX]: ' "$dir/lintian-077.log")" = "$tags" ] ||
  fail "lintian on the package made under umask 077: $(grep -E '^[EWIPX]: ' "$dir/lintian-077.log")"
serious=$(grep -E '^[EW]: ' <<< "$tags")
[ -z "$serious" ] || fail "lintian: $serious"
while read -r _ _ tag _; do
  grep -qF "\`$tag\`" "$src/README.md" || fail "lintian's note $tag is not explained in the README: $tags"
done < <(grep -E '^[IPX]: ' <<< "$tags")

# What the package holds, and which of its folders are there before it.
dpkg-deb -c "$deb" > "$dir/contents" || fail "dpkg-deb -c failed"
files=() new_dirs=()
while read -r mode _ _ _ _ path; do
  path=${path#.} path=${path%/}
  [ -n "$path" ] || continue
  case $mode in
    d*) [ -d "$path" ] || new_dirs+=("$path") ;;
    *) [ ! -e "$path" ] || { echo "SKIP: $path is already there and would be overwritten: left alone"; exit 77; }
       files+=("$path") ;;
  esac
done < "$dir/contents"
[ ${#files[@]} -gt 0 ] || fail "the package holds no files"

installed=1
dpkg_locked -i "$deb" || fail "dpkg -i failed"
[ "$(dpkg-query -W -f='${db:Status-Abbrev}' cube)" = "ii " ] || fail "cube is not installed after dpkg -i"

# Used as anyone would, from the PATH (the system's folders only: a copy in /usr/local would hide it).
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
[ "$(command -v cube)" = /usr/bin/cube ] || fail "cube on the PATH is '$(command -v cube)'"
[ "$(timeout 20 cube --version)" = "cube $version" ] || fail "cube --version: $(cube --version 2>&1)"
[ "$(timeout 20 cube-capture --version)" = "cube-capture $version" ] || fail "cube-capture --version"
(cd "$dir" && timeout 20 cube-capture --angles 0,0,0 --frames 3 --text credits.txt --png frame.png) ||
  fail "cube-capture from the PATH exited $?"
grep -q 'Quillon$' "$dir/credits.txt" || fail "cube-capture from the PATH wrote no credits"
[ -s "$dir/frame.png" ] || fail "cube-capture from the PATH wrote no picture"
# A slimmed system may tell dpkg to leave out man pages (path-exclude, as container images do).
excluded() {
  local pattern
  while read -r pattern; do
    # shellcheck disable=SC2053  # the pattern is dpkg's glob
    [[ $1 == $pattern ]] && return 0
  done < <(sed -n 's/^path-exclude[= ]*//p' /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d/* 2>/dev/null)
  return 1
}
pages=(cube cube-capture)
if excluded /usr/share/man/man1/cube.1.gz; then
  echo "NOTE: dpkg's configuration leaves out man pages here: not checked"
  pages=()
fi
for page in "${pages[@]}"; do
  [ "$(man -w "$page")" = "/usr/share/man/man1/$page.1.gz" ] || fail "man -w $page: $(man -w "$page" 2>&1)"
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 timeout 20 man "$page" 2>&1 >/dev/null)
  [ -z "$out" ] || fail "man $page warned: $out"
done
[ -f /usr/share/cube/CUBE.COM ] || fail "no /usr/share/cube/CUBE.COM"
[ -f /usr/share/cube/dosbox.conf ] || fail "no /usr/share/cube/dosbox.conf"
for program in /usr/bin/cube /usr/bin/cube-capture; do
  out=$("$src/scripts/check-stripped" "$program") || fail "$out"
  # The package leaves out the compiler's notes too, as Debian's own strip does.
  ! readelf -S -W "$program" | grep -qE ' \.comment ' ||
    fail "$program keeps the compiler's notes (.comment)"
done
grep -q "MIT License" /usr/share/doc/cube/copyright || fail "no copyright file with the licence"
desktop=/usr/share/applications/cube.desktop
grep -qxF 'Exec="/usr/bin/cube" --window' "$desktop" || fail "desktop entry: $(grep Exec "$desktop")"
out=$(silent timeout 20 desktop-file-validate "$desktop") || fail "desktop-file-validate: $out"
[ -f /usr/share/icons/hicolor/48x48/apps/cube.png ] || fail "no 48x48 icon"

dpkg_locked -r cube || fail "dpkg -r failed"
status=$(dpkg-query -W -f='${db:Status-Abbrev}' cube 2>/dev/null)
case "$status" in "" | "un "* | "pn "*) ;; *) fail "cube is still known to dpkg as '$status' after dpkg -r" ;; esac
left=()
for path in "${files[@]}" "${new_dirs[@]}"; do [ ! -e "$path" ] || left+=("$path"); done
[ ${#left[@]} -eq 0 ] || fail "left behind after dpkg -r: ${left[*]}"
installed=0
echo "package: all checks passed (${#files[@]} files and ${#new_dirs[@]} new folders installed and removed)"
