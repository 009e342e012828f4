#!/usr/bin/env bash
# Sets up, builds the application (Release, all cores) and starts it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/release"
# Configured once; after that the build itself configures again when a
# CMake file changed, so that a start with nothing changed builds nothing.
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" --target ferrow --parallel "$(nproc)"
exec "$build/app/ferrow" "$@"
