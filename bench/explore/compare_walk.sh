#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The explore screen's whole-disk walk against gdu on the same roots, page cache warm, in one run:
# a first walk lists the roots (and warms the cache), then each round runs quillmoor's walk and
# `gdu -n -p` on every root in turn (one gdu per root, as the screen walks one root at a time),
# ROUNDS times (default 5); prints every round and the medians of whole-process wall time and peak
# memory.
#
#   bench/explore/compare_walk.sh BUILD_DIR [HOME]
#
# Needs GNU time (/usr/bin/time), gdu and python3.
set -euo pipefail
build=$1
home=${2:-$HOME}
bench="$build/bench/explore/quillmoor-disk-walk-bench"
rounds=${ROUNDS:-5}

first=$("$bench" "$home")
echo "walk: $first"
mapfile -t roots < <(python3 -c 'import json,sys; print("\n".join(json.loads(sys.argv[1])["roots"]))' "$first")
for root in "${roots[@]}"; do gdu -n -p "$root" >/dev/null 2>&1 || true; done

timed() {  # command...: prints "wall peakKiB"
    local out
    out=$(mktemp)
    /usr/bin/time -o "$out" -f '%e %M' "$@" >/dev/null 2>&1 || true
    cat "$out"
    rm -f "$out"
}

gdu_all() {
    for root in "$@"; do gdu -n -p "$root" || true; done
}
export -f gdu_all

ours=()
theirs=()
echo "round | quillmoor (s, peak KiB) | gdu (s, peak KiB of the largest) | load average"
for ((i = 1; i <= rounds; i++)); do
    a=$(timed "$bench" "$home")
    b=$(timed bash -c 'gdu_all "$@"' _ "${roots[@]}")
    ours+=("$a")
    theirs+=("$b")
    echo "$i | $a | $b | $(cut -d' ' -f1 /proc/loadavg)"
done
python3 - "${#roots[@]}" "${ours[@]}" "${theirs[@]}" <<'PY'
import statistics, sys
n = len(sys.argv) - 2
runs = [tuple(map(float, r.split())) for r in sys.argv[2:]]
ours, theirs = runs[: n // 2], runs[n // 2 :]
q = statistics.median(r[0] for r in ours)
g = statistics.median(r[0] for r in theirs)
print(f"median wall: quillmoor {q:.2f} s, gdu {g:.2f} s, ratio {q / g:.2f}")
print(f"median peak memory: quillmoor {statistics.median(r[1] for r in ours) / 1024:.1f} MiB, "
      f"gdu {statistics.median(r[1] for r in theirs) / 1024:.1f} MiB")
PY
