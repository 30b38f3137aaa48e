#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Launch to first frame of the app against minimal Qt Quick windows, warm, in one run:
#   bench/startup/first_frame.sh BUILD_DIR [RUNS] [CACHE_ITEMS]
# Each run execs the program and reads the time of its first swapped frame; the programs alternate
# so all see the same machine load. Peers: a bare Qt Quick window built beside the app, and (when
# installed, package qml-qt6) the same window run from a .qml file by Qt's own `qml` tool. The app
# runs twice: with an empty home (first frame), and with a scan cache of CACHE_ITEMS items (default
# 50,000) in 40 findings (first frame after the cached findings are in the session). The "-fresh"
# modes run the app and the `qml` tool on a new home each time (no QML disk cache, no graphics
# pipeline cache), a first launch's cold caches.
# Uses $DISPLAY, else its own Xvfb (package xvfb).
set -euo pipefail
build=$1
runs=${2:-15}
items=${3:-50000}
bench="$build/bench/startup/quillmoor-first-frame-bench"
[[ -x $bench ]] || { echo "build $bench first" >&2; exit 1; }
qmltool=/usr/lib/qt6/bin/qml
[[ -x $qmltool ]] || qmltool=""
if [[ -z ${DISPLAY:-} && ${QT_QPA_PLATFORM:-} != offscreen ]]; then
    display=:$((500 + RANDOM % 400))
    Xvfb "$display" -screen 0 1400x900x24 >/dev/null 2>&1 & xvfb=$!
    trap 'kill $xvfb 2>/dev/null || true' EXIT
    export DISPLAY=$display
    sleep 1
fi
work=$(mktemp -d)
. "$(dirname "$0")/launch_common.sh"
setHome cached && "$bench" cache "$items"
writePeerQml
once() {  # mode: prints microseconds from exec to first frame
    local start end
    case $1 in
        minimal | app | qml) setHome empty ;;
        app-findings) setHome cached ;;
        *-fresh) rm -rf "$work/fresh" && setHome fresh ;;
    esac
    start=$(date +%s%N)
    if [[ $1 == qml* ]]; then
        end=$(peerFrameNs "$qmltool")
    else
        end=$("$bench" "${1%-fresh}" 2>/dev/null)
    fi
    echo $(((end - start) / 1000))
}
modes=(minimal app app-findings app-fresh)
[[ -n $qmltool ]] && modes+=(qml qml-fresh)
for mode in "${modes[@]}" "${modes[@]}"; do once "$mode" >/dev/null; done  # warm caches
declare -A times=()
load0=$(cut -d' ' -f1 /proc/loadavg)
for ((i = 0; i < runs; i++)); do
    for mode in "${modes[@]}"; do times[$mode]+="$(once "$mode") "; done
done
m=$(median "${times[minimal]}")
printf 'runs: %d each, medians (lowest to highest) of exec to first frame; load average (1 min) %s at the start, %s at the end\n' \
    "$runs" "$load0" "$(cut -d' ' -f1 /proc/loadavg)"
for mode in "${modes[@]}"; do
    v=$(median "${times[$mode]}")
    # The `qml` tool with the same caches: warm for the app's warm launches, fresh for fresh ones.
    q=0
    [[ -n $qmltool ]] && q=$(median "${times[$([[ $mode == *-fresh ]] && echo qml-fresh || echo qml)]}")
    lo=$(printf '%s\n' ${times[$mode]} | sort -n | head -1)
    hi=$(printf '%s\n' ${times[$mode]} | sort -n | tail -1)
    awk -v v="$v" -v m="$m" -v q="$q" -v lo="$lo" -v hi="$hi" -v name="$mode" 'BEGIN {
        printf "%-14s %7.1f ms (%.1f to %.1f; ratio to minimal %.2f", name, v / 1000, lo / 1000, hi / 1000, v / m
        if (q > 0) printf ", to the qml tool with the same caches %.2f", v / q
        print ")" }'
done
rm -rf "$work"
