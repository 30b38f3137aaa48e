#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Processor time of a launch, which a loaded machine stretches far less than the wall time: each
# program runs to its first frame and quits, RUNS times, interleaved, with an empty home:
#   bench/startup/launch_cpu.sh RUNS BENCH [BENCH...]
# BENCH is a quillmoor-first-frame-bench binary (several: builds to compare, e.g. a copy of the
# previous commit's). Peers in the same run: the first binary's minimal window and, when installed
# (package qml-qt6), Qt's `qml` tool on the same bare window. Prints the medians of user+system
# time and of wall time per program (both include quitting). Offscreen unless QT_QPA_PLATFORM says.
set -euo pipefail
runs=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config \
    XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/home/run QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
mkdir -p "$HOME" && mkdir -p -m 700 "$XDG_RUNTIME_DIR"
cat >"$work/peer.qml" <<'QML'
import QtQuick
Window {
    width: 1080; height: 720; visible: true; color: "#f5f5f7"
    property bool done: false
    onFrameSwapped: if (!done) { done = true; Qt.quit() }
}
QML
programs=()
for bench in "$@"; do programs+=("$bench app"); done
programs+=("$1 minimal")
[[ -x /usr/lib/qt6/bin/qml ]] && programs+=("/usr/lib/qt6/bin/qml $work/peer.qml")
for ((i = 0; i <= runs; i++)); do  # the first round warms the caches and is not counted
    for p in "${programs[@]}"; do
        # shellcheck disable=SC2086
        /usr/bin/time -o "$work/one" -f "%U %S %e" $p >/dev/null 2>&1 || true
        ((i > 0)) && echo "$(tail -1 "$work/one") $p" >>"$work/times"
    done
done
python3 - "$work/times" <<'PY'
import collections, statistics, sys
cpu, wall = collections.defaultdict(list), collections.defaultdict(list)
for line in open(sys.argv[1]):
    user, system, elapsed, program = line.rstrip("\n").split(" ", 3)
    cpu[program].append((float(user) + float(system)) * 1000)
    wall[program].append(float(elapsed) * 1000)
for program in cpu:
    print("%-60s cpu %5.0f ms (min %4.0f)  wall %5.0f ms" % (program[-60:], statistics.median(cpu[program]),
                                                              min(cpu[program]), statistics.median(wall[program])))
PY
