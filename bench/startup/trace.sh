#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The start-up trace of the app (QUILLMOOR_TRACE_STARTUP), RUNS launches to the first frame with an
# empty home, alternating with the minimal Qt Quick window as the same run's reference:
#   bench/startup/trace.sh BUILD_DIR [RUNS]
# Prints the median time from the process's start of each stage, and the minimal window's median
# exec to first frame. Uses $DISPLAY, QT_QPA_PLATFORM=offscreen, or its own Xvfb (package xvfb).
set -euo pipefail
build=$1
runs=${2:-9}
bench="$build/bench/startup/quillmoor-first-frame-bench"
[[ -x $bench ]] || { echo "build $bench first" >&2; exit 1; }
if [[ -z ${DISPLAY:-} && ${QT_QPA_PLATFORM:-} != offscreen ]]; then
    display=:$((500 + RANDOM % 400))
    Xvfb "$display" -screen 0 1400x900x24 >/dev/null 2>&1 & xvfb=$!
    trap 'kill $xvfb 2>/dev/null || true' EXIT
    export DISPLAY=$display
    sleep 1
fi
work=$(mktemp -d)
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config \
    XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/home/run
mkdir -p "$HOME" && mkdir -p -m 700 "$XDG_RUNTIME_DIR"
for i in 1 2 3; do "$bench" app >/dev/null 2>&1; "$bench" minimal >/dev/null 2>&1; done  # warm caches
for ((i = 0; i < runs; i++)); do
    QUILLMOOR_TRACE_STARTUP=1 "$bench" app 2>&1 >/dev/null | grep '^startup:' >>"$work/trace" || true
    start=$(date +%s%N)
    end=$("$bench" minimal 2>/dev/null)
    echo $(((end - start) / 1000)) >>"$work/minimal"
done
python3 - "$work/trace" "$work/minimal" <<'PY'
import statistics, sys
stages = {}
for line in open(sys.argv[1]):
    _, ms, _, stage = line.rstrip("\n").split(None, 3)
    stages.setdefault(stage, []).append(float(ms))
for stage, values in stages.items():
    print("%-40s %7.1f ms  (min %.1f, %d runs)" % (stage, statistics.median(values), min(values), len(values)))
minimal = [int(v) / 1000 for v in open(sys.argv[2])]
print("%-40s %7.1f ms  (min %.1f, exec to first frame)" % ("minimal window", statistics.median(minimal), min(minimal)))
PY
rm -rf "$work"
