#!/usr/bin/env bash
# The program keeps every variable in the section that the platform zeroes before each run; and
# the check of that finds each kind of variable planted outside it, and nothing else.
#   program_variables.sh CHECK LIBPROGRAM PLANTED
set -u
check=$1 program=$2 planted=$3
failed=0
if ! "$check" "$program"; then
    echo "FAIL: the program has variables outside its zeroed section"
    failed=1
fi
said=$("$check" "$planted")
status=$?
echo "$said"
if [ $status != 1 ]; then
    echo "FAIL: the check passed a library with planted variables (exit status $status)"
    failed=1
fi
for name in 'Initialised (4 bytes) is in .data' 'Zeroed (4 bytes) is in .bss' \
    'Hidden (4 bytes) is in .bss' 'PerThread (4 bytes) is in .tbss' \
    'Constructed (4 bytes) is in .bss' 'count (4 bytes) is in .bss' 'by a constructor'; do
    if ! grep -qF -- "$name" <<<"$said"; then
        echo "FAIL: the check did not say '$name'"
        failed=1
    fi
done
for name in Allowed Table Names; do
    if grep -qw -- "$name" <<<"$said"; then
        echo "FAIL: the check named $name, which is no variable outside the zeroed section"
        failed=1
    fi
done
exit $failed
