#!/usr/bin/env bash
# Sets up, builds everything (Release, warnings as errors) and runs every test;
# then builds the tests again with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs them. Exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
jobs=$(nproc)

release="$root/build/release"
cmake -S "$root" -B "$release" -DCMAKE_BUILD_TYPE=Release -DFERROW_WERROR=ON
cmake --build "$release" --parallel "$jobs"
ctest --test-dir "$release" --output-on-failure --parallel "$jobs" --timeout 600

sanitized="$root/build/sanitize"
cmake -S "$root" -B "$sanitized" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFERROW_WERROR=ON \
    -DFERROW_SANITIZE=ON -DFERROW_BUILD_APP=OFF -DFERROW_BUILD_BENCH=OFF \
    -DFERROW_SQLITE_DIR="$release/deps/sqlite"
cmake --build "$sanitized" --parallel "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$sanitized" --output-on-failure --parallel "$jobs" --timeout 900
