#!/usr/bin/env bash
# The set-up's check accepts the pinned tarball and refuses a doctored copy.
set -u
script="$1" genuine="$2" work="$3"
# shellcheck source=/dev/null
source "$script"

fail=0
rm -rf "$work" && mkdir -p "$work"

if ! sqlite_check_tarball "$genuine" 2>/dev/null; then
    echo "FAIL: the pinned tarball was refused"; fail=1
fi

cp "$genuine" "$work/doctored.tgz"
# Flip one byte in the middle of the file.
size=$(stat -c %s "$work/doctored.tgz")
printf '\x00' | dd of="$work/doctored.tgz" bs=1 seek=$((size / 2)) conv=notrunc status=none
if cmp -s "$genuine" "$work/doctored.tgz"; then
    printf '\x01' | dd of="$work/doctored.tgz" bs=1 seek=$((size / 2)) conv=notrunc status=none
fi
if out=$(sqlite_check_tarball "$work/doctored.tgz" 2>&1); then
    echo "FAIL: a doctored tarball was accepted"; fail=1
elif [[ "$out" != *"refusing to use it"* ]]; then
    echo "FAIL: unexpected refusal text: $out"; fail=1
fi

: > "$work/empty.tgz"
if sqlite_check_tarball "$work/empty.tgz" 2>/dev/null; then
    echo "FAIL: an empty file was accepted"; fail=1
fi
if sqlite_check_tarball "$work/absent.tgz" 2>/dev/null; then
    echo "FAIL: a missing file was accepted"; fail=1
fi

[ $fail -eq 0 ] && echo "tarball check: ok"
exit $fail
