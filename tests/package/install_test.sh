#!/usr/bin/env bash
# A user's build and install from a clean tree: the programs alone (no test libraries looked for),
# `make install` into a prefix of one's own and into a staging DESTDIR, what lands there (with the
# modes a system wants whatever the umask), twice into one prefix, and `make uninstall` taking
# exactly that away again, after `make clean` too, keeping what the user changed; an empty PREFIX.
# Run as root, the user is nobody, in a copy of the checkout, and root then installs from the
# user's build (`sudo make install`), which stays the user's.
# usage: install_test.sh SOURCE_DIR VERSION
set -u
src=$1 version=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# Runs a checker: it passes when it exits 0 and says nothing.
silent() { local out; out=$("$@" 2>&1) && [ -z "$out" ] && return 0; echo "$out"; return 1; }

# The user: ourselves, or as root nobody, with a copy of the files git tracks (as they are in the
# working tree) that nobody can read.
user=()
if [ "$(id -u)" -eq 0 ]; then
  git -C "$src" ls-files -z | (cd "$src" && tar --null --ignore-failed-read -T - -cf -) |
    (mkdir "$dir/src" && tar -xf - -C "$dir/src") || fail "cannot copy the checkout"
  chmod 755 "$dir"
  chown -R nobody: "$dir/src"
  src=$dir/src
  user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
home=$dir/user  # the user's folder, where all of the user's is
mkdir "$home"
[ ${#user[@]} -eq 0 ] || chown nobody: "$home"
# make as the user, its output in make.log.
make_() { timeout "$1" "${user[@]}" make -C "$src" --no-print-directory "${@:2}" > "$dir/make.log" 2>&1; }

build=$home/build
prefix="$home/my prefix"  # a space, as in a user's folder names
# What was there before, and stays: a program of the user's own, a folder that is empty.
"${user[@]}" mkdir -p "$prefix/bin" "$prefix/share/man/man1"
echo mine | "${user[@]}" tee "$prefix/bin/mine" > /dev/null
before=$(cd "$home" && find . | LC_ALL=C sort)
make_ 600 install BUILD="$build" PREFIX="$prefix" JOBS=4 ||
  { cat "$dir/make.log"; fail "make install exited non-zero"; }

# Nothing the tests or the web page need was even looked for, nor built.
looked=$(grep -E '^(GTest_DIR|benchmark_DIR|X11_X11_LIB|DOSBOX|CUBE_CLANGXX|CUBE_EMCMAKE)[:=]' \
  "$build/CMakeCache.txt")
[ -z "$looked" ] || fail "a build without tests looked for: $looked"
for built in tests/unit/unit_tests cube-bench cube-soak tests/dos/FRAMES.COM web; do
  [ ! -e "$build/$built" ] || fail "a build without tests built $built"
done

expected="bin/cube
bin/cube-capture
share/applications/cube.desktop
share/cube/CUBE.COM
share/cube/dosbox.conf
share/cube/install-record
share/doc/cube/LICENSE
share/doc/cube/README.md
share/doc/cube/docs/credits.png
share/doc/cube/docs/cube.gif
share/doc/cube/docs/cube.webp
share/doc/cube/docs/design.md
share/doc/cube/docs/performance.md
share/doc/cube/docs/testing.md
share/doc/cube/docs/web/cube-wasm.js
share/doc/cube/docs/web/cube.js
share/doc/cube/docs/web/cube.wasm
share/doc/cube/docs/web/index.html
$(for s in 16 22 24 32 48 64 128 256; do echo "share/icons/hicolor/${s}x$s/apps/cube.png"; done)
share/man/man1/cube-capture.1
share/man/man1/cube.1"
installed=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | grep -vxF bin/mine | LC_ALL=C sort)
[ "$installed" = "$(LC_ALL=C sort <<< "$expected")" ] ||
  fail "installed files differ from the expected ones:
$(diff <(LC_ALL=C sort <<< "$expected") <(echo "$installed"))"
# Every installed file is in the record that an uninstall goes by, with its checksum.
record=$prefix/share/cube/install-record
recorded=$(sed -n 's/^file [0-9a-f]\{64\} //p' "$record" | LC_ALL=C sort)
[ "$recorded" = "$(grep -vxF share/cube/install-record <<< "$installed")" ] ||
  fail "the install's record differs from what was installed:
$(diff <(echo "$recorded") <(echo "$installed"))"
(cd "$prefix" && sed -n 's/^file \([0-9a-f]*\) \(.*\)/\1  \2/p' "$record" | sha256sum --quiet -c) ||
  fail "the record's checksums are not those of the installed files"

# The programs from the PATH.
export PATH="$prefix/bin:$PATH"
[ "$(command -v cube)" = "$prefix/bin/cube" ] || fail "cube on the PATH is $(command -v cube)"
[ "$(timeout 20 cube --version)" = "cube $version" ] || fail "installed cube --version"
(cd "$dir" && timeout 20 cube-capture --frames 2 --text credits.txt) || fail "installed cube-capture exited $?"
grep -q 'Quillon$' "$dir/credits.txt" || fail "installed cube-capture wrote no credits"
for program in cube cube-capture; do
  missing=$(ldd "$prefix/bin/$program" | grep 'not found')
  [ -z "$missing" ] || fail "$program lacks libraries: $missing"
  out=$("$src/scripts/check-stripped" "$prefix/bin/$program") || fail "installed $out"
done

# Every link of the installed documents finds what it links.
while IFS= read -r page; do
  for target in $(grep -oE '\]\([^)]+\)' "$page" | sed 's/^](//; s/)$//; s/#.*//'); do
    case $target in *://* | mailto:* | "") continue ;; esac
    [ -e "$(dirname "$page")/$target" ] || fail "${page#"$prefix/"} links $target, which is not installed"
  done
done < <(find "$prefix/share/doc/cube" -name '*.md')

# The man pages are found, and name the installed DOS program.
[ "$(man -M "$prefix/share/man" -w cube)" = "$prefix/share/man/man1/cube.1" ] || fail "man -w cube"
grep -qF ".I $prefix/share/cube/CUBE.COM" "$prefix/share/man/man1/cube.1" ||
  fail "cube.1 does not name $prefix/share/cube/CUBE.COM"
# Its DOSBox example quotes both paths, so that it runs as shown in a prefix with a space.
example=$(MANWIDTH=200 man -l "$prefix/share/man/man1/cube.1" 2>/dev/null | grep -F 'dosbox -conf "' | head -1)
[ "$(sed 's/^ *//' <<<"$example")" = "dosbox -conf \"$prefix/share/cube/dosbox.conf\" \"$prefix/share/cube/CUBE.COM\" -exit" ] ||
  fail "cube.1's DOSBox example: '$example'"
# The desktop entry starts the installed cube, its path quoted for the space.
grep -qxF "Exec=\"$prefix/bin/cube\" --window" "$prefix/share/applications/cube.desktop" ||
  fail "desktop entry: $(grep Exec "$prefix/share/applications/cube.desktop")"
out=$(silent timeout 20 desktop-file-validate "$prefix/share/applications/cube.desktop") || fail "desktop-file-validate: $out"
for s in 16 22 24 32 48 64 128 256; do
  got=$(timeout 20 identify -format '%m %wx%h opaque=%[opaque]' "$prefix/share/icons/hicolor/${s}x$s/apps/cube.png")
  # (ImageMagick 6 says false, 7 False)
  [ "${got,,}" = "png ${s}x$s opaque=false" ] || fail "${s}x$s icon is '$got', not a transparent ${s}x$s PNG"
done

# Staged for a package, by someone whose umask keeps everything to themselves: the files under
# DESTDIR, the paths in them those of the real prefix, every folder made 0755 and every file 0644
# but the programs, 0755.
(umask 077 && DESTDIR=$home/stage make_ 300 install BUILD="$build" PREFIX=/opt/cube JOBS=4) ||
  { cat "$dir/make.log"; fail "make install with DESTDIR exited non-zero"; }
staged=$(cd "$home/stage/opt/cube" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$staged" = "$installed" ] || fail "DESTDIR install differs"
grep -qxF 'Exec="/opt/cube/bin/cube" --window' "$home/stage/opt/cube/share/applications/cube.desktop" ||
  fail "staged desktop entry: $(grep Exec "$home/stage/opt/cube/share/applications/cube.desktop")"
grep -qF '/opt/cube/share/cube/CUBE.COM' "$home/stage/opt/cube/share/man/man1/cube.1" ||
  fail "staged cube.1 does not name /opt/cube/share/cube/CUBE.COM"
modes=$(cd "$home" && find stage -printf '%m %y %P\n' | awk '
  !(($2 == "d" || $3 ~ /^opt\/cube\/bin\//) ? $1 == 755 : $1 == 644)')
[ -z "$modes" ] || fail "installed under umask 077, modes other than 0755 and 0644: $modes"

# Installed once more into the same prefix, as after a rebuild: the uninstall must still take
# away every folder that the first one made.
make_ 300 install BUILD="$build" PREFIX="$prefix" JOBS=4 ||
  { cat "$dir/make.log"; fail "make install again exited non-zero"; }

# An empty PREFIX (make install PREFIX=) is a mistake, said as such; nothing is touched.
listing=$(cd "$home" && find . -path ./build -prune -o -print | LC_ALL=C sort)
for goal in install uninstall; do
  make_ 300 "$goal" BUILD="$build" PREFIX= JOBS=4 && fail "make $goal PREFIX= succeeded"
  [ "$(wc -l < "$dir/make.log")" = 1 ] &&
    grep -q "PREFIX is empty: name the folder, as in PREFIX=\$HOME/.local (the default is /usr/local)" \
      "$dir/make.log" || fail "make $goal PREFIX= said: $(cat "$dir/make.log")"
done
[ "$(cd "$home" && find . -path ./build -prune -o -print | LC_ALL=C sort)" = "$listing" ] ||
  fail "make install PREFIX= changed the folder"

# What the user changed stays, and is named: a file edited (as a configuration file is), one
# whose place is now a folder of the user's; one removed is not missed. The rest goes.
changed=$home/changed
make_ 300 install BUILD="$build" PREFIX="$changed" JOBS=4 ||
  { cat "$dir/make.log"; fail "make install into $changed exited non-zero"; }
"${user[@]}" sh -c 'cd "$1/share" && echo "# mine" >> cube/dosbox.conf && rm cube/CUBE.COM &&
  mkdir cube/CUBE.COM && touch cube/CUBE.COM/mine && rm doc/cube/README.md' sh "$changed"
make_ 60 uninstall BUILD="$build" PREFIX="$changed" ||
  { cat "$dir/make.log"; fail "make uninstall of changed files exited non-zero"; }
said=$(grep -E '^uninstall: ' "$dir/make.log")
[ "$(sed '$d' <<< "$said")" = "uninstall: kept $changed/share/cube/CUBE.COM: not the file installed there
uninstall: kept $changed/share/cube/dosbox.conf: changed since the install" ] &&
  [[ $(tail -1 <<< "$said") =~ ^"uninstall: removed "[0-9]+" files and "[0-9]+" folders from $changed, kept 2 (above)"$ ]] ||
  fail "make uninstall of changed files said: $said"
left=$(cd "$changed" && find . | LC_ALL=C sort | tr '\n' ' ')
[ "$left" = ". ./share ./share/cube ./share/cube/CUBE.COM ./share/cube/CUBE.COM/mine ./share/cube/dosbox.conf " ] ||
  fail "make uninstall of changed files left: $left"
rm -rf "$changed"

# Root installs from the user's build, which stays the user's: nothing in it or the checkout
# becomes root's, and the user's make clean still works.
if [ ${#user[@]} -gt 0 ]; then
  timeout 300 make -C "$src" --no-print-directory install BUILD="$build" PREFIX="$dir/system" \
    JOBS=4 > "$dir/make.log" 2>&1 || { cat "$dir/make.log"; fail "root's make install exited non-zero"; }
  theirs=$(find "$src" "$build" ! -user nobody | head -5)
  [ -z "$theirs" ] || fail "root's make install left files of root's in the user's build: $theirs"
  [ "$(stat -c %U "$dir/system/bin/cube")" = root ] || fail "root's install is not root's"
  timeout 60 make -C "$src" --no-print-directory uninstall PREFIX="$dir/system" > "$dir/make.log" 2>&1 ||
    { cat "$dir/make.log"; fail "root's make uninstall exited non-zero"; }
  [ ! -e "$dir/system" ] || fail "root's make uninstall left $(find "$dir/system")"
fi

# After make clean the record in the prefix still serves. Uninstalled with the same PREFIX and
# DESTDIR: what the installs made goes, the rest stays. An uninstall from where nothing was
# installed fails and removes nothing.
make_ 60 clean BUILD="$build" SANITIZE_BUILD="$home/no-such-build" ||
  { cat "$dir/make.log"; fail "make clean exited non-zero"; }
[ ! -e "$build" ] || fail "make clean left $build"
make_ 60 uninstall PREFIX="$prefix/bin" && fail "make uninstall from a prefix never installed into succeeded"
[ -x "$prefix/bin/cube" ] || fail "make uninstall from another prefix removed $prefix/bin/cube"
make_ 60 uninstall PREFIX="$prefix" || { cat "$dir/make.log"; fail "make uninstall exited non-zero"; }
DESTDIR=$home/stage make_ 60 uninstall PREFIX=/opt/cube ||
  { cat "$dir/make.log"; fail "make uninstall with DESTDIR exited non-zero"; }
after=$(cd "$home" && find . | LC_ALL=C sort)
[ "$after" = "$before" ] || fail "make uninstall left the folder otherwise than before the installs:
$(diff <(echo "$before") <(echo "$after"))"

if [ ${#user[@]} -eq 0 ]; then
  echo "SKIP: all else passed, but a root install after a user's build needs root to try (CI runs as root)"
  exit 77
fi
echo "install: all checks passed"
