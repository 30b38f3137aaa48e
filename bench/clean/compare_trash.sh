#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Moving 10,000 files of 10 bytes (100 folders of 100) to the Trash: quillmoor's cleaner (through
# quillmoor-trash-files: safety gate, ".trashinfo", undo ledger record) against `gio trash` and
# trash-cli's `trash-put`. Every tool is timed the same way: the whole `find | xargs TOOL` pipeline
# over a fresh tree (made outside the timing), process start-up included. The order of the tools
# turns from round to round so none always follows the same one.
#
#     cmake --build build/release -j3 --target quillmoor-trash-files
#     bench/clean/compare_trash.sh build/release [ROUNDS]
#
# Every tool runs with its home Trash inside a temporary folder (HOME and XDG_DATA_HOME point
# there), on the same file system as the tree.
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR [ROUNDS]}
rounds=${2:-3}
ours=$(realpath "$build/bench/clean/quillmoor-trash-files")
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

# Whole-pipeline wall time of `find | xargs "$@"` on the files of a fresh tree, in seconds.
time_tool() {
  local home="$scratch/home"
  rm -rf "$home"
  make_tree "$home"
  sync
  local start end
  start=$(date +%s.%N)
  (cd "$home" && find junk -type f -print0 | HOME="$home" XDG_DATA_HOME="$home/.local/share" xargs -0 "$@")
  end=$(date +%s.%N)
  local left
  left=$(find "$home/junk" -type f | wc -l)
  [ "$left" -eq 0 ] || { echo "$1 left $left files" >&2; exit 1; }
  echo "scale=3; ($end - $start) / 1" | bc
}

tools=(ours gio trash-put)
for round in $(seq "$rounds"); do
  declare -A took=()
  for k in 0 1 2; do
    tool=${tools[$(((k + round - 1) % 3))]}
    case $tool in
      ours) took[ours]=$(time_tool "$ours") ;;
      gio) took[gio]=$(time_tool gio trash) ;;
      trash-put) took[trash-put]=$(time_tool trash-put) ;;
    esac
  done
  ratio=$(echo "scale=2; ${took[ours]} / ${took[gio]}" | bc)
  echo "round $round: quillmoor ${took[ours]} s  gio trash ${took[gio]} s  ratio $ratio  trash-put ${took[trash-put]} s  (load $(cut -d' ' -f1-3 /proc/loadavg))"
done
