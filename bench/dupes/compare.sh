#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Compares the duplicate search with jdupes (and, for the record, rmlint and fdupes) on the tree of
# make_dupes_tree.py, in one run:
#   [ROUNDS=3] [COLD=1] bench/dupes/compare.sh BUILD_DIR HOME
# The six user folders of HOME are the roots of every tool. Each tool runs ROUNDS times in turn; the
# tree is read once before every warm run, so each starts with a warm cache whatever the one before
# it dropped; with COLD=1 the same rounds follow with every file dropped from the page cache before
# each run (posix_fadvise, no root needed). Checks that the sets found equal jdupes' sets (jdupes
# without -Q compares whole files byte for byte). Ends with the min and median wall time of each line,
# its median against jdupes -Q's and its median CPU time (user + system). Needs
# GNU time, taskset and jdupes (packages time, util-linux, jdupes); rmlint and fdupes when installed.
set -euo pipefail
build=$(realpath "$1")
home=$2
bench="$build/bench/dupes/quillmoor-dupes-bench"
roots=()
for folder in Desktop Documents Downloads Pictures Videos Music; do roots+=("$home/$folder"); done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"  # rmlint writes its own files into the working folder

rounds=${ROUNDS:-3}
warm() { find "${roots[@]}" -type f -exec cat {} + >/dev/null; }
cold() { find "${roots[@]}" -type f -print0 | python3 -c '
import os, sys
for path in sys.stdin.buffer.read().split(b"\0"):
    if path:
        fd = os.open(path, os.O_RDONLY)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        os.close(fd)'; }
prepare=warm
measure() {  # label, command...: prints wall seconds, CPU seconds (user + system) and peak MiB
    local label=$1; shift
    $prepare
    /usr/bin/time -o "$work/time" -f '%e %M %U %S' "$@" >"$work/out" 2>/dev/null || true
    read -r wall kib user system < <(tail -n 1 "$work/time")  # after "Command exited with ..." when there is one
    local cpu
    cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
    local search=""  # our own JSON line: the search alone, without loading the program
    if [[ $(head -c 1 "$work/out") == "{" ]]; then
        search=$(python3 -c 'import json,sys; print("search %.3fs" % json.load(sys.stdin)["seconds"])' <"$work/out")
    fi
    printf '%-40s wall %6ss  cpu %6ss  peak %7.1f MiB  %s\n' "$label" "$wall" "$cpu" "$(awk -v k="$kib" 'BEGIN { print k / 1024 }')" "$search"
    printf '%s\t%s\t%s\n' "$label" "$wall" "$cpu" >>"$work/walls"
}
# jdupes prints sets as paths one per line with a blank line between sets.
canonical() { python3 -c '
import sys
sets, current = [], []
for line in sys.stdin.read().split("\n"):
    if line: current.append(line)
    elif current: sets.append("\t".join(sorted(current))); current = []
if current: sets.append("\t".join(sorted(current)))
print("\n".join(sorted(sets)))'; }

echo "cores: $(nproc)   files: $(find "${roots[@]}" -type f | wc -l)   bytes: $(du -scb "${roots[@]}" | tail -1 | cut -f1)"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"  # the figures move with the machine's load
warm
"$bench" --threads "$(nproc)" --sets "$work/ours" "${roots[@]}"
jdupes -q -r -A -X size+=:1000000 "${roots[@]}" | canonical >"$work/jdupes"
# rmlint and fdupes are for the record only: left out when not installed.
peers=(jdupes)
if command -v rmlint >/dev/null; then
    peers+=(rmlint)
    rmlint -T df -L --size 1000000 -o fdupes "${roots[@]}" 2>/dev/null | canonical >"$work/rmlint"
fi
if command -v fdupes >/dev/null; then
    peers+=(fdupes)
    fdupes -q -r -A -G 1000000 "${roots[@]}" | canonical >"$work/fdupes"
fi
for peer in "${peers[@]}"; do
    if diff -q "$work/ours" "$work/$peer" >/dev/null; then
        echo "sets: same as $peer ($(wc -l <"$work/ours") sets)"
    else
        echo "sets: DIFFERENT from $peer"; diff "$work/ours" "$work/$peer" || true
    fi
done
all=$(( $(nproc) < 8 ? $(nproc) : 8 ))
jdupes_q=(jdupes -q -r -Q -A -X size+=:1000000 "${roots[@]}")
for i in $(seq "$rounds"); do
    measure "quillmoor, threads as chosen" "$bench" "${roots[@]}"
    measure "quillmoor, $all threads" "$bench" --threads "$all" "${roots[@]}"
    measure "jdupes -r -Q -A -X size+=:1000000" "${jdupes_q[@]}"
    measure "jdupes -r -A -X size+=:1000000" jdupes -q -r -A -X size+=:1000000 "${roots[@]}"
    if [[ " ${peers[*]} " == *" rmlint "* ]]; then
        measure "rmlint -T df -L --size 1000000" rmlint -T df -L --size 1000000 -o fdupes "${roots[@]}"
    fi
    if [[ " ${peers[*]} " == *" fdupes "* ]]; then measure "fdupes -r -A -G 1000000" fdupes -q -r -A -G 1000000 "${roots[@]}"; fi
    measure "taskset -c 0 quillmoor, 1 thread" taskset -c 0 "$bench" --threads 1 "${roots[@]}"
    measure "taskset -c 0 jdupes -Q" taskset -c 0 "${jdupes_q[@]}"
done
if [[ ${COLD:-0} == 1 ]]; then
    prepare=cold
    for i in $(seq "$rounds"); do
        measure "cold: quillmoor, threads as chosen" "$bench" "${roots[@]}"
        measure "cold: quillmoor, $all threads, one reader" "$bench" --threads "$all" --one-reader "${roots[@]}"
        measure "cold: jdupes -r -Q -A -X size+=:1000000" "${jdupes_q[@]}"
        measure "cold: jdupes -r -A -X size+=:1000000" jdupes -q -r -A -X size+=:1000000 "${roots[@]}"
    done
fi
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "wall seconds min / median of $rounds rounds, the median against jdupes -Q's, median CPU seconds:"
python3 - "$work/walls" <<'PY'
import statistics, sys
walls, cpus = {}, {}
for line in open(sys.argv[1]):
    label, wall, cpu = line.rstrip("\n").split("\t")
    walls.setdefault(label, []).append(float(wall))
    cpus.setdefault(label, []).append(float(cpu))
# Each line's median against jdupes -Q's median of the same kind (warm, one core, or cold).
peer = {"": "jdupes -r -Q -A -X size+=:1000000", "taskset": "taskset -c 0 jdupes -Q",
        "cold": "cold: jdupes -r -Q -A -X size+=:1000000"}
for label, values in walls.items():
    kind = "cold" if label.startswith("cold:") else "taskset" if label.startswith("taskset") else ""
    ratio = statistics.median(values) / statistics.median(walls[peer[kind]])
    print("%-40s %6.2f / %6.2f   %.2fx jdupes -Q   cpu %.2f" % (label, min(values), statistics.median(values), ratio,
                                                        statistics.median(cpus[label])))
PY
