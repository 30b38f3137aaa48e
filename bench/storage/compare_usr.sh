#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The system-folder walk behind the "macOS" category against `du -sx` on the same folder, warm
# caches, interleaved runs in one go (the machine is shared, so single times are noisy).
#   bench/storage/compare_usr.sh [FOLDER] [RUNS]
# With root and a writable /proc/sys/vm/drop_caches, COLD=1 drops the caches before every run.
set -eu
folder=${1:-/usr}
runs=${2:-7}
bench=${BENCH:-build/release/bench/storage/quillmoor-allocated-bench}
now() { date +%s.%N; }
drop() { if [ "${COLD:-0}" = 1 ]; then sync; echo 3 > /proc/sys/vm/drop_caches; fi; }
"$bench" "$folder" > /dev/null; du -sx "$folder" > /dev/null  # warm up
i=0
while [ "$i" -lt "$runs" ]; do
  drop; a=$(now); ours=$("$bench" "$folder"); b=$(now)
  drop; c=$(now); theirs=$(du -sx -B1 "$folder" | cut -f1); d=$(now)
  echo "$ours $theirs" | sed 's/[{}"]//g' | awk -v o="$(echo "$b - $a" | bc)" -v t="$(echo "$d - $c" | bc)" \
    '{ printf "ours %.3f s  du %.3f s  ratio %.2f  (%s du-bytes:%s)\n", o, t, o / t, $1, $2 }'
  i=$((i + 1))
done
