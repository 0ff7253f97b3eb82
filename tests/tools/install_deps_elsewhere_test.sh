#!/usr/bin/env bash
# scripts/install-deps on a system that is not Debian's: with no dpkg, no apt, or neither, on a
# PATH of this system's tools less those, it installs nothing, says in one paragraph what the
# goal needs (every library the build asks pkg-config for, by its name) and lets the build go
# on: `make run` configures, builds and starts cube (cmake and cube stand-ins here).
# usage: install_deps_test.sh SOURCE_DIR
set -u
src=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# A copy of what `make run` uses, so that nothing here touches the tree (tests/web/npm-failed.txt).
tree=$dir/tree
mkdir -p "$tree/tests/web"
cp "$src/Makefile" "$tree/"
cp -r "$src/scripts" "$tree/"

# Every tool of this system, but not the package tools left out of each case, nor npm; sudo and
# cmake are stand-ins that say they were called. "cube" stands in for the built program.
tools() {  # tools DIR LEFT_OUT_PATTERN
    mkdir -p "$1"
    local d f name
    local -A seen=()
    local paths=()
    for d in /usr/local/bin /usr/bin /bin /usr/sbin /sbin; do
        for f in "$d"/*; do
            name=${f##*/}
            [[ $name =~ $2|^(npm|sudo|cmake)$ || -n ${seen[$name]:-} ]] && continue
            seen[$name]=1
            paths+=("$f")
        done
    done
    ln -s -t "$1" "${paths[@]}"
    printf '#!/bin/sh\necho "sudo $*" >> "%s/called"\nexit 1\n' "$dir" > "$1/sudo"
    printf '#!/bin/sh\necho "cmake $*" >> "%s/called"\n' "$dir" > "$1/cmake"
    chmod +x "$1/sudo" "$1/cmake"
}
mkdir -p "$tree/fake-build"
printf '#!/bin/sh\necho "cube ran"\n' > "$tree/fake-build/cube"
chmod +x "$tree/fake-build/cube"

# The pkg-config modules the build asks for: the programs' must be in every goal's paragraph,
# the tests' in the test goal's.
modules() {  # modules FOLDERS...: the names in pkg_check_modules(... IMPORTED_TARGET names)
    grep -rhoE --include=CMakeLists.txt --include='*.cmake' \
        'pkg_check_modules\([A-Z_]+ +REQUIRED +IMPORTED_TARGET +[^)]*\)' "$@" |
        sed -E 's/.*IMPORTED_TARGET +//; s/\)$//' | tr ' ' '\n' | sort -u
}
mapfile -t program_modules < <(modules "$src"/frontend "$src"/render "$src"/pictures \
    "$src"/virtual_pc "$src"/port "$src"/program "$src"/platform)
mapfile -t test_modules < <(modules "$src"/tests "$src"/bench)
[ ${#program_modules[@]} -gt 0 ] || fail "no pkg-config module found in the build's CMake files"

for case in "no dpkg, no apt:^(dpkg|apt)" "no dpkg:^dpkg" "no apt:^apt"; do
    name=${case%%:*}
    bin=$dir/bin-${name//[ ,]/}
    tools "$bin" "${case#*:}"
    for goal in run install test; do
        rm -f "$dir/called" "$tree/tests/web/npm-failed.txt"
        out=$(cd "$tree" && PATH=$bin timeout 60 scripts/install-deps "$goal" 2>&1)
        status=$?
        [ $status -eq 0 ] || fail "$name, $goal: exit status $status: $out"
        [ ! -e "$dir/called" ] || fail "$name, $goal: called $(cat "$dir/called")"
        [[ $out == "install-deps: no dpkg or apt here, so nothing is installed. "* ]] ||
            fail "$name, $goal: not the paragraph: $out"
        grep -q '^$' <<<"$out" && fail "$name, $goal: more than one paragraph: $out"
        words=$(tr '\n' ' ' <<<"$out")
        wanted=("${program_modules[@]}")
        [ "$goal" != test ] || wanted+=("${test_modules[@]}")
        for module in "${wanted[@]}"; do  # "(name)", or "(name, other)" for two of one library
            [[ $words =~ \(([^\)]*,\ )?$module(,\ [^\)]*)?\) ]] ||
                fail "$name, $goal: pkg-config's $module is not named"
        done
        if [ "$goal" = test ]; then
            grep -qx 'npm is missing' "$tree/tests/web/npm-failed.txt" 2>/dev/null ||
                fail "$name: the browser tests are not told that npm is missing"
        fi
    done
done

# make run: past install-deps to the build and the program.
rm -f "$dir/called"
out=$(cd "$tree" && PATH=$dir/bin-nodpkgnoapt timeout 60 make --no-print-directory run \
    BUILD=fake-build 2>&1)
status=$?
[ $status -eq 0 ] || fail "make run: exit status $status: $out"
grep -qx 'cube ran' <<<"$out" || fail "make run did not start cube: $out"
grep -q -- '--build fake-build .*--target cube' "$dir/called" 2>/dev/null ||
    fail "make run did not build cube: $(cat "$dir/called" 2>/dev/null)"

[ $failed -eq 0 ] && echo "PASS"
exit $failed
