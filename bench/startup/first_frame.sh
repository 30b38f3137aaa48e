#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Launch to first frame of the app against a minimal Qt Quick window, warm, in one run:
#   bench/startup/first_frame.sh BUILD_DIR [RUNS]
# Each run execs the program and reads the time of its first swapped frame; the two alternate so
# both see the same machine load. Uses $DISPLAY, else its own Xvfb (package xvfb).
set -euo pipefail
build=$1
runs=${2:-15}
bench="$build/bench/startup/quillmoor-first-frame-bench"
[[ -x $bench ]] || { echo "build $bench first" >&2; exit 1; }
if [[ -z ${DISPLAY:-} ]]; then
    display=:$((500 + RANDOM % 400))
    Xvfb "$display" -screen 0 1400x900x24 >/dev/null 2>&1 & xvfb=$!
    trap 'kill $xvfb 2>/dev/null || true' EXIT
    export DISPLAY=$display
    sleep 1
fi
home=$(mktemp -d)
export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache
once() {  # mode: prints milliseconds from exec to first frame
    local start end
    start=$(date +%s%N)
    end=$("$bench" "$1" 2>/dev/null)
    echo $(((end - start) / 1000))
}
for mode in minimal app minimal app; do once "$mode" >/dev/null; done  # warm caches
declare -a app=() minimal=()
for ((i = 0; i < runs; i++)); do
    minimal+=("$(once minimal)")
    app+=("$(once app)")
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
m=$(median "${minimal[@]}")
a=$(median "${app[@]}")
awk -v a="$a" -v m="$m" -v n="$runs" 'BEGIN {
    printf "runs: %d each, medians (microseconds to first frame)\n", n
    printf "minimal Qt Quick window: %.1f ms\n", m / 1000
    printf "quillmoor:               %.1f ms (ratio %.2f)\n", a / 1000, a / m }'
rm -rf "$home"
