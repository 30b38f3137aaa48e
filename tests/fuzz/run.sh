#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds every libFuzzer target (tests/fuzz/build.sh) and runs each over its checked-in seeds and
# then FUZZ_SECONDS (default 10) of fuzzing, one process at a time. New inputs go to a scratch
# folder, so the seeds stay as they are. Any finding (crash, leak, timeout, memory) fails the run;
# its input is kept in build/fuzz/findings/<target>/. Without clang or the libFuzzer runtime the
# run is skipped, saying so; with CI=true that fails instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${FUZZ_SECONDS:-10}
out="$root/build/fuzz"

# clang with its libFuzzer runtime: link an empty target.
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
if ! command -v clang++ >/dev/null ||
  ! echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
  clang++ -x c++ -fsanitize=fuzzer - -o "$probe/probe" 2>"$probe/error"; then
  echo "The fuzz targets need clang++ and its libFuzzer runtime (libclang_rt.fuzzer):" >&2
  cat "$probe/error" >&2 2>/dev/null || true
  if [[ ${CI:-} == true ]]; then
    echo "A CI run must run every fuzz target." >&2
    exit 1
  fi
  echo "Skipped the fuzz targets."
  exit 0
fi

"$root/tests/fuzz/build.sh"

# Seeds: corpus/<target without _fuzz>/ unless named here.
declare -A seeds=([rule_book_fuzz]=corpus [property_list_fuzz]=corpus_plist [ledger_fuzz]=corpus_ledger)
rm -rf "$out/run" "$out/findings"
failed=()
for source in "$root"/tests/fuzz/*_fuzz.cpp; do
  name=$(basename "$source" .cpp)
  corpus="$root/tests/fuzz/${seeds[$name]:-corpus/${name%_fuzz}}"
  work="$out/run/$name"
  findings="$out/findings/$name"
  mkdir -p "$work" "$findings"
  if "$out/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$work" "$corpus" >"$out/run/$name.log" 2>&1; then
    echo "$name: $(grep -E '^stat::number_of_executed_units' "$out/run/$name.log" | awk '{print $2}') runs, no findings"
  else
    tail -n 40 "$out/run/$name.log"
    echo "$name: a finding, kept in $findings" >&2
    failed+=("$name")
  fi
done
if ((${#failed[@]})); then
  echo "Fuzz targets with findings: ${failed[*]}" >&2
  exit 1
fi
