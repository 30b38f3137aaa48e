#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build/fuzz. Run one for a few minutes, e.g.
#   tests/fuzz/build.sh && build/fuzz/rule_book_fuzz -max_total_time=300 tests/fuzz/corpus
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
