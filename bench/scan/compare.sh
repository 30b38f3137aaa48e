#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Compares the scan with gdu and du on one or more trees, page cache warm, in one run: every tool
# in turn, ROUNDS times (default 5), then the median wall time and peak memory of each.
#
#   bench/scan/compare.sh BUILD_DIR ROOT [ROOT...]
#
#   EXCLUDE=PATH      a folder directly in ROOT left out by every tool (the scan, gdu -i, du of the rest)
#   BASELINE=BINARY   another quillmoor-scan-bench (an earlier build) measured in the same rounds
#   ROUNDS=N
#
# Needs GNU time (/usr/bin/time), du, gdu and taskset (packages time, coreutils, gdu, util-linux).
set -euo pipefail
build=$1
shift
bench="$build/bench/scan/quillmoor-scan-bench"
rounds=${ROUNDS:-5}
exclude=${EXCLUDE:-}
baseline=${BASELINE:-}
results=$(mktemp)
trap 'rm -f "$results"' EXIT

measure() {  # tree, label, command...: appends "tree|label|wall|peakKiB" to the results
    local tree=$1 label=$2
    shift 2
    local out
    out=$(mktemp)
    /usr/bin/time -o "$out" -f '%e %M' "$@" >/dev/null 2>&1 || true
    read -r wall kib <"$out"
    rm -f "$out"
    echo "$tree|$label|$wall|$kib" >>"$results"
}

for root in "$@"; do
    ours=("$bench" "$root")
    theirs_gdu=(gdu -n -p -c "$root")
    theirs_du=(du -s "$root")
    if [[ -n $exclude ]]; then
        ours+=("$exclude")
        theirs_gdu=(gdu -n -p -c -i "$exclude" "$root")
        # du --exclude matches a pattern against every entry, which slows du down: give it the
        # root's other entries instead (-c counts hard links across them once, as one walk would).
        mapfile -d '' others < <(find "$root" -mindepth 1 -maxdepth 1 ! -path "$exclude" -print0)
        theirs_du=(du -s -c "${others[@]}")
    fi
    du -s "$root" >/dev/null 2>&1 || true
    "${ours[@]}" >/dev/null  # warm the cache
    echo "$root: cores $(nproc), entries $(find "$root" -xdev 2>/dev/null | wc -l), load $(cut -d' ' -f1-3 /proc/loadavg)"
    echo "  $("${ours[@]}")"
    for ((i = 0; i < rounds; i++)); do
        measure "$root" "quillmoor" "${ours[@]}"
        if [[ -n $baseline && -z $exclude ]]; then  # an earlier build may not take EXCLUDED
            base=("$baseline" "${ours[@]:1}")
            measure "$root" "quillmoor (baseline)" "${base[@]}"
        fi
        measure "$root" "gdu -n -p -c" "${theirs_gdu[@]}"
        measure "$root" "taskset -c 0 quillmoor" taskset -c 0 "${ours[@]}"
        measure "$root" "taskset -c 0 du -s" taskset -c 0 "${theirs_du[@]}"
        measure "$root" "du -s" "${theirs_du[@]}"
    done
done

# Medians per tree and tool, with the ratios the goals are stated in.
sort -t'|' -k1,1 -k2,2 -s "$results" | awk -F'|' '
    function median(list,   n, a, t, i, j) {
        n = split(list, a, " ")
        for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
        return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    { key = $1 "|" $2; walls[key] = walls[key] " " $3; peaks[key] = peaks[key] " " $4; if (!(key in seen)) { seen[key] = 1; order[++n] = key } }
    END {
        for (i = 1; i <= n; i++) {
            split(order[i], k, "|")
            w[order[i]] = median(walls[order[i]])
            printf "%-28s %-26s median wall %6.2fs  peak %7.1f MiB\n", k[1], k[2], w[order[i]], median(peaks[order[i]]) / 1024
        }
        for (i = 1; i <= n; i++) {
            split(order[i], k, "|")
            if (k[2] != "quillmoor") continue
            g = w[k[1] "|gdu -n -p -c"]; d = w[k[1] "|taskset -c 0 du -s"]; q1 = w[k[1] "|taskset -c 0 quillmoor"]
            if (g > 0) printf "%-28s all cores: %.2fx the wall time of gdu\n", k[1], w[order[i]] / g
            if (d > 0) printf "%-28s one core:  %.2fx the wall time of du\n", k[1], q1 / d
            b = w[k[1] "|quillmoor (baseline)"]
            if (b > 0) printf "%-28s against the baseline build: %.2fx\n", k[1], w[order[i]] / b
        }
    }'
