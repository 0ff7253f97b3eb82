#!/usr/bin/env bash
# scripts/check-test-groups on ctest's own results (this ctest's JUnit file) for a small set of
# tests, one or more in each group CI expects: tests that skipped (by exit code, as GoogleTest
# says it, by their output), one disabled and one left out of the run are each named with why,
# in one line after `make test`, and fail CI; a run of them all passes.
# usage: check_groups_test.sh SOURCE_DIR
set -u
checker=$1/scripts/check-test-groups
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

mapfile -t labels < <(python3 -c 'import runpy, sys
print("\n".join(runpy.run_path(sys.argv[1])["EXPECTED"]))' "$checker")
[ ${#labels[@]} -gt 1 ] || fail "no groups read from $checker"

# fixture NAME [SKIPS]: a build folder whose every group has a test that passes; with SKIPS,
# web and unit get tests that do not run.
fixture() {
    local build=$dir/$1 label
    mkdir -p "$build"
    for label in "${labels[@]}"; do
        echo "add_test(${label}_ok true)"
        echo "set_tests_properties(${label}_ok PROPERTIES LABELS $label)"
    done > "$build/CTestTestfile.cmake"
    [ -n "${2:-}" ] && cat >> "$build/CTestTestfile.cmake" <<'EOF'
add_test(web_a sh -c "echo 'SKIP: the driver is missing: npm could not reach its registry'; exit 77")
add_test(web_b sh -c "echo noise; echo 'SKIP: the driver is missing: npm could not reach its registry'; exit 77")
add_test(web_c true)
add_test([=[Unit.Gtest/One  # GetParam() = "a & b"]=] sh -c "echo '[ RUN      ] Unit.One'; echo 'x.cpp:3: Skipped'; echo 'no display here'; echo '[  SKIPPED ] Unit.One'")
add_test(unit_off true)
add_test(unit_later true)
set_tests_properties(web_a web_b PROPERTIES LABELS web SKIP_RETURN_CODE 77)
set_tests_properties(web_c PROPERTIES LABELS web)
set_tests_properties([=[Unit.Gtest/One  # GetParam() = "a & b"]=] PROPERTIES LABELS unit SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
set_tests_properties(unit_off PROPERTIES LABELS unit DISABLED TRUE)
set_tests_properties(unit_later PROPERTIES LABELS unit)
EOF
    # unit_later is left out of the run, as a run cut short leaves tests out.
    (cd "$build" && ctest -E unit_later --output-junit "$build/test-results.xml" >/dev/null 2>&1)
    [ -f "$build/test-results.xml" ] || fail "$1: ctest wrote no results"
}

# check STATUS CI ARGS...: runs the check with that CI; what it said in $out.
check() {
    local want=$1 ci=$2 status
    shift 2
    out=$(CI=$ci "$checker" "$@" 2>&1)
    status=$?
    [ $status -eq "$want" ] || fail "CI='$ci' check-test-groups $*: exit status $status, not $want"
}

fixture all
check 0 "" --not-run "$dir/all"
[ -z "$out" ] || fail "--not-run said something when all ran: $out"
check 0 true --not-run "$dir/all"
[ -z "$out" ] || fail "--not-run said something in CI when all ran: $out"
check 0 "" "$dir/all"
for label in "${labels[@]}"; do
    grep -qxF "check-test-groups: '$label': 1 run" <<<"$out" || fail "all ran: no '$label' line: $out"
done

fixture some skips
# The list after `make test`: the skipped, the disabled, the one left out, each once, by reason.
want='5 tests did not run: web_a, web_b (the driver is missing: npm could not reach its registry);'
want+=' Unit.Gtest/One  # GetParam() = "a & b" (no display here); unit_off (disabled);'
want+=' unit_later (not in the results)'
for ci in "" false 0; do
    check 0 "$ci" --not-run "$dir/some"
    [ "$out" = "$want" ] || fail "--not-run with CI='$ci' said: $out"$'\n'"  not: $want"
done
check 1 true --not-run "$dir/some"
[ "$out" = "${want/did not run:/did not run (CI runs every test):}" ] || fail "in CI: $out"

check 1 "" "$dir/some"
grep -qxF "check-test-groups: 'web': 2 of 4 did not run: web_a, web_b (the driver is missing: npm could not reach its registry)" <<<"$out" ||
    fail "the web group's line: $out"
grep -qF "check-test-groups: 'unit': 3 of 4 did not run:" <<<"$out" || fail "the unit group's line: $out"
grep -qxF "check-test-groups: 'golden': 1 run" <<<"$out" || fail "a group that ran: $out"

# A group with no tests at all, as when CMake left it out.
sed -i '/golden_ok/d' "$dir/all/CTestTestfile.cmake"
check 1 "" "$dir/all"
grep -qF "check-test-groups: no 'golden' tests in" <<<"$out" || fail "a missing group: $out"

[ $failed -eq 0 ] && echo "PASS"
exit $failed
