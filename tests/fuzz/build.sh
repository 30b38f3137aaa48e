#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build/fuzz. Run one for a few minutes, e.g.
#   tests/fuzz/build.sh && build/fuzz/rule_book_fuzz -max_total_time=300 tests/fuzz/corpus
# Each target has its own seed folder: corpus (rule book), corpus_plist, corpus_ledger.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out="$root/build/fuzz"
mkdir -p "$out"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fPIC -I"$root/src" \
  $(pkg-config --cflags Qt6Core) \
  "$root/tests/fuzz/rule_book_fuzz.cpp" \
  "$root/src/core/rules/rule.cpp" "$root/src/core/rules/path_pattern.cpp" \
  "$root/src/core/rules/rule_book.cpp" "$root/src/core/rules/rule_matcher.cpp" \
  "$root/src/support/json.cpp" "$root/src/support/path_text.cpp" \
  $(pkg-config --libs Qt6Core) -o "$out/rule_book_fuzz"
echo "built $out/rule_book_fuzz"

# The property-list reader with its pre-checks (libplist itself is not instrumented).
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fPIC -I"$root/src" \
  "$root/tests/fuzz/property_list_fuzz.cpp" "$root/src/platform/property_list.cpp" \
  $(pkg-config --libs libplist-2.0) -o "$out/property_list_fuzz"
echo "built $out/property_list_fuzz"

# The undo ledger's file decoder.
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fPIC -I"$root/src" \
  $(pkg-config --cflags Qt6Core) \
  "$root/tests/fuzz/ledger_fuzz.cpp" "$root/src/core/clean/ledger_entry.cpp" \
  "$root/src/platform/trash.cpp" "$root/src/platform/file_ops.cpp" "$root/src/platform/support_folder.cpp" \
  "$root/src/support/json.cpp" "$root/src/support/date.cpp" "$root/src/support/path_text.cpp" \
  "$root/src/support/atomic_file.cpp" "$root/src/support/error_text.cpp" "$root/src/support/log.cpp" \
  $(pkg-config --libs Qt6Core) -o "$out/ledger_fuzz"
echo "built $out/ledger_fuzz"
