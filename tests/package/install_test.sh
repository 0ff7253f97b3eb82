#!/usr/bin/env bash
# A user's build and install from a clean tree: the programs alone (no test libraries looked for),
# `make install` into a prefix of one's own and into a staging DESTDIR, what lands there, and
# `make uninstall` taking exactly that away again.
# usage: install_test.sh SOURCE_DIR VERSION
set -u
src=$1 version=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# Runs a checker: it passes when it exits 0 and says nothing.
silent() { local out; out=$("$@" 2>&1) && [ -z "$out" ] && return 0; echo "$out"; return 1; }

build=$dir/build
prefix="$dir/my prefix"  # a space, as in a user's folder names
# What was there before, and stays: a program of the user's own, a folder that is empty.
mkdir -p "$prefix/bin" "$prefix/share/man/man1"
echo mine > "$prefix/bin/mine"
before=$(cd "$dir" && find . | LC_ALL=C sort)
timeout 600 make -C "$src" --no-print-directory install BUILD="$build" PREFIX="$prefix" JOBS=4 \
  > "$dir/make.log" 2>&1 || { cat "$dir/make.log"; fail "make install exited non-zero"; }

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
share/doc/cube/LICENSE
share/doc/cube/README.md
share/doc/cube/docs/credits.png
share/doc/cube/docs/cube.gif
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
# Every installed file is in the manifest that an uninstall goes by.
manifest=$(sed "s|^$prefix/||" "$build/install_manifest.txt" | LC_ALL=C sort)
[ "$manifest" = "$installed" ] || fail "install_manifest.txt differs from what was installed:
$(diff <(echo "$manifest") <(echo "$installed"))"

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

# Staged for a package: the files under DESTDIR, the paths in them those of the real prefix.
DESTDIR=$dir/stage timeout 300 make -C "$src" --no-print-directory install BUILD="$build" \
  PREFIX=/opt/cube JOBS=4 > "$dir/make.log" 2>&1 ||
  { cat "$dir/make.log"; fail "make install with DESTDIR exited non-zero"; }
staged=$(cd "$dir/stage/opt/cube" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$staged" = "$installed" ] || fail "DESTDIR install differs"
grep -qxF 'Exec="/opt/cube/bin/cube" --window' "$dir/stage/opt/cube/share/applications/cube.desktop" ||
  fail "staged desktop entry: $(grep Exec "$dir/stage/opt/cube/share/applications/cube.desktop")"
grep -qF '/opt/cube/share/cube/CUBE.COM' "$dir/stage/opt/cube/share/man/man1/cube.1" ||
  fail "staged cube.1 does not name /opt/cube/share/cube/CUBE.COM"


# Uninstalled with the same PREFIX and DESTDIR: what the install made goes, the rest stays. An
# uninstall from where nothing was installed fails and removes nothing.
uninstall() { timeout 60 make -C "$src" --no-print-directory uninstall BUILD="$build" "$@" > "$dir/make.log" 2>&1; }
uninstall PREFIX="$prefix/bin" && fail "make uninstall from a prefix never installed into succeeded"
[ -x "$prefix/bin/cube" ] || fail "make uninstall from another prefix removed $prefix/bin/cube"
uninstall PREFIX="$prefix" || { cat "$dir/make.log"; fail "make uninstall exited non-zero"; }
DESTDIR=$dir/stage uninstall PREFIX=/opt/cube || { cat "$dir/make.log"; fail "make uninstall with DESTDIR exited non-zero"; }
after=$(cd "$dir" && find . | LC_ALL=C sort | grep -vE '^\./(build|make\.log|credits\.txt)(/|$)')
[ "$after" = "$before" ] || fail "make uninstall left the folder otherwise than before the installs:
$(diff <(echo "$before") <(echo "$after"))"

echo "install: all checks passed"
