#!/usr/bin/env bash
# Sets up, builds the application (Release, all cores) and starts it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target ferrow --parallel "$(nproc)"
exec "$build/app/ferrow" "$@"
