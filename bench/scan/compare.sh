#!/usr/bin/env bash
# Compares the scan with du and gdu on one tree, cache warm, in one run:
#   bench/scan/compare.sh BUILD_DIR ROOT
# Needs GNU time (/usr/bin/time), du, gdu and taskset (packages time, coreutils, gdu, util-linux).
set -euo pipefail
build=$1
root=$2
bench="$build/bench/scan/quillmoor-scan-bench"
measure() {  # label, command...: prints wall seconds and peak MiB
    local label=$1; shift
    local out
    out=$(mktemp)
    /usr/bin/time -o "$out" -f '%e %M' "$@" >/dev/null 2>&1 || true
    read -r wall kib <"$out"
    rm -f "$out"
    printf '%-26s wall %6ss  peak %7.1f MiB\n' "$label" "$wall" "$(awk -v k="$kib" 'BEGIN { print k / 1024 }')"
}
du -s "$root" >/dev/null 2>&1; "$bench" "$root" >/dev/null  # warm the cache
echo "cores: $(nproc)   entries: $(find "$root" -xdev | wc -l)"
"$bench" "$root"
for i in 1 2 3; do
    measure "quillmoor-scan-bench" "$bench" "$root"
    measure "gdu -n -p -c" gdu -n -p -c "$root"
    measure "taskset -c 0 quillmoor" taskset -c 0 "$bench" "$root"
    measure "taskset -c 0 du -s" taskset -c 0 du -s "$root"
    measure "du -s" du -s "$root"
done
