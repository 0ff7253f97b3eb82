#!/usr/bin/env bash
# The tools' --version and --help against the man pages and the project's version; the man pages
# and the desktop entry as their checkers see them.
# usage: docs_test.sh VERSION SOURCE_DIR BUILD_DIR
set -u
version=$1 src=$2 build=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
# Runs a checker: it passes when it exits 0 and says nothing.
silent() { local out; out=$("$@" 2>&1) && [ -z "$out" ] && return 0; echo "$out"; return 1; }

for tool in cube cube-capture cube-bench; do
  out=$(timeout 20 "$build/$tool" --version) || fail "$tool --version exited $?"
  [ "$out" = "$tool $version" ] || fail "$tool --version printed '$out', not '$tool $version'"
done

# The pages as installed, with sample paths.
for page in cube cube-capture; do
  sed -e "s|@PROJECT_VERSION@|$version|g" -e 's|@CUBE_DATA_DIR@|/usr/share/cube|g' \
    "$src/man/$page.1.in" > "$dir/$page.1"
  grep -q '@[A-Z_]*@' "$dir/$page.1" && fail "$page.1: a placeholder is left: $(grep -o '@[A-Z_]*@' "$dir/$page.1")"
done

# Every option --help lists has its paragraph under OPTIONS, and every paragraph there is an option
# --help lists.
options_of_help() { timeout 20 "$1" --help | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u; }
options_of_page() {
  awk '/^\.SH /{inside = ($2 == "OPTIONS")} inside && tag {print} {tag = ($0 == ".TP")}' "$1" |
    sed 's/\\//g' | grep -oE -- '^\.[A-Z]+ --[a-z][a-z0-9-]*' | grep -oE -- '--.*' | sort -u
}
for page in cube cube-capture; do
  options_of_help "$build/$page" > "$dir/help"
  options_of_page "$dir/$page.1" > "$dir/page"
  [ -s "$dir/page" ] || fail "$page.1: no options found under OPTIONS"
  missing=$(comm -23 "$dir/help" "$dir/page" | tr '\n' ' ')
  extra=$(comm -13 "$dir/help" "$dir/page" | tr '\n' ' ')
  [ -z "$missing" ] || fail "$page.1 does not describe $missing(from $page --help)"
  [ -z "$extra" ] || fail "$page.1 describes $extra, which $page --help does not list"
  grep -q "^\.TH .*\"cube $version\"" "$dir/$page.1" || fail "$page.1 does not name version $version"
done

# Rendered without a warning: groff with every warning on, mandoc's checker, man itself.
for page in cube cube-capture; do
  out=$(LC_ALL=C.UTF-8 timeout 20 groff -ww -b -z -man -Tutf8 "$dir/$page.1" 2>&1)
  [ -z "$out" ] || fail "groff -ww on $page.1: $out"
  out=$(silent timeout 20 mandoc -T lint -W warning "$dir/$page.1") || fail "mandoc -T lint on $page.1: $out"
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 timeout 20 man -l "$dir/$page.1" 2>&1 >"$dir/$page.txt") ||
    fail "man -l $page.1 exited $?"
  [ -z "$out" ] || fail "man -l $page.1 warned: $out"
  grep -q "^NAME" "$dir/$page.txt" || fail "man -l $page.1 rendered no NAME section"
  out=$(timeout 20 lexgrog "$dir/$page.1") || fail "lexgrog finds no whatis line in $page.1: $out"
done

sed -e 's|@CUBE_EXEC@|"/usr/bin/cube"|' -e 's|@CUBE_TRY_EXEC@|/usr/bin/cube|' \
  "$src/packaging/cube.desktop.in" > "$dir/cube.desktop"
out=$(silent timeout 20 desktop-file-validate "$dir/cube.desktop") || fail "desktop-file-validate: $out"

[ $failed -eq 0 ] && echo "docs: all checks passed"
exit $failed
