#!/usr/bin/env bash
# Installs the build dependencies, builds a Release build and starts Quillmoor.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build/release" --target quillmoor
exec "$root/build/release/src/app/quillmoor" "$@"
