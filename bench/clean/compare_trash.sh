#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Moving 10,000 files of 10 bytes (100 folders of 100) to the Trash: quillmoor's cleaner (through
# quillmoor-clean-bench, with the safety gate and the ledger record) against `gio trash` and
# trash-cli's `trash-put`, each given all the files (in as few calls as xargs makes), in turn in the same run.
#
#     bench/clean/compare_trash.sh build/release [ROUNDS]
#
# Every peer runs with its home Trash inside a temporary folder (HOME and XDG_DATA_HOME point
# there), on the same file system as the benchmark's own temporary tree.
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR [ROUNDS]}
rounds=${2:-3}
bench="$build/bench/quillmoor-clean-bench"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quillmoor-trash-compare-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

make_tree() {
  local home=$1
  mkdir -p "$home/.local/share"
  python3 - "$home/junk" <<'PY'
import os, sys
root = sys.argv[1]
for d in range(100):
    folder = os.path.join(root, "d%d" % d)
    os.makedirs(folder)
    for i in range(100):
        with open(os.path.join(folder, "f%d" % i), "wb") as f:
            f.write(b"0123456789")
PY
}

# Whole-process wall time of "$@" on the files of a fresh tree, in seconds.
time_peer() {
  local home="$scratch/home"
  rm -rf "$home"
  make_tree "$home"
  local start end
  start=$(date +%s.%N)
  (cd "$home" && find junk -type f -print0 | HOME="$home" XDG_DATA_HOME="$home/.local/share" xargs -0 "$@")
  end=$(date +%s.%N)
  local left
  left=$(find "$home/junk" -type f | wc -l)
  [ "$left" -eq 0 ] || { echo "$1 left $left files" >&2; exit 1; }
  echo "scale=3; ($end - $start) / 1" | bc
}

for round in $(seq "$rounds"); do
  ours=$("$bench" --benchmark_filter=BM_TrashFiles --benchmark_format=json 2>/dev/null |
    python3 -c 'import json,sys; b=json.load(sys.stdin)["benchmarks"][0]; print("%.3f" % (b["real_time"]/1000))')
  gio_s=$(time_peer gio trash)
  trash_s=$(time_peer trash-put)
  echo "round $round: quillmoor ${ours} s  gio trash ${gio_s} s  trash-put ${trash_s} s  (load $(cut -d' ' -f1-3 /proc/loadavg))"
done
