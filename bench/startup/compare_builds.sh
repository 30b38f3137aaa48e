#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two or more builds of the first-frame bench against each other and Qt's `qml` tool, in one run:
#   bench/startup/compare_builds.sh RUNS BENCH_BINARY...
# For each binary: launch to the first frame showing the cached findings (a home whose scan cache
# holds 50,000 items, written by the first binary), and to the first frame in an empty home. The
# binaries and the `qml` tool (package qml-qt6) alternate, so all see the same machine load.
# Prints medians and their ratio to the `qml` tool's. Offscreen; private homes and runtime folders.
set -euo pipefail
runs=$1
shift
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/launch_common.sh"
setHome cached && "$1" cache 50000
writePeerQml
once() {  # mode binary: microseconds from exec to the frame
    local start end
    start=$(date +%s%N)
    end=$("$2" "$1" 2>/dev/null)
    echo $(((end - start) / 1000))
}
qmlOnce() {
    local start end
    setHome empty
    start=$(date +%s%N)
    end=$(peerFrameNs /usr/lib/qt6/bin/qml)
    echo $(((end - start) / 1000))
}
declare -A times=()
for bench in "$@"; do  # warm caches
    setHome cached && once app-findings "$bench" >/dev/null
    setHome empty && once app "$bench" >/dev/null
done
qmlOnce >/dev/null
for ((i = 0; i < runs; i++)); do
    for bench in "$@"; do
        setHome cached && times[$bench findings]+="$(once app-findings "$bench") "
        setHome empty && times[$bench empty]+="$(once app "$bench") "
    done
    times[qml]+="$(qmlOnce) "
done
q=$(median "${times[qml]}")
printf 'runs: %d each, medians; qml tool %.1f ms\n' "$runs" "$(echo "$q / 1000" | bc -l)"
for bench in "$@"; do
    for mode in findings empty; do
        v=$(median "${times[$bench $mode]}")
        awk -v v="$v" -v q="$q" -v name="$bench $mode" 'BEGIN { printf "%-60s %7.1f ms (%.2fx the qml tool)\n", name, v / 1000, v / q }'
    done
done
