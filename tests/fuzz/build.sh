#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang into build/fuzz. Run one for a few minutes, e.g.
#   tests/fuzz/build.sh && build/fuzz/rule_book_fuzz -max_total_time=300 tests/fuzz/corpus
# Each target has its own seeds: corpus (rule book), corpus_plist, corpus_ledger, and
# corpus/<target without _fuzz>/ for the others (tests/fuzz/run.sh knows which). Pass target names
# to build only those.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out="$root/build/fuzz"
mkdir -p "$out"
src="$root/src"
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fPIC -I"$src" -I"$out"
  $(pkg-config --cflags Qt6Core))
libs=($(pkg-config --libs Qt6Core simdjson))
support=("$src/support/json.cpp" "$src/support/path_text.cpp" "$src/support/date.cpp"
  "$src/support/atomic_file.cpp" "$src/support/dispatch_queue.cpp" "$src/support/log.cpp"
  "$src/support/error_text.cpp" "$src/support/json_dom.cpp" "$src/support/huge_pages.cpp"
  "$src/support/shown_text.cpp")

# The support files every target links, compiled once per run.
objects=()
compile_support() {
  rm -rf "$out/support" && mkdir -p "$out/support"
  local file object
  for file in "${support[@]}"; do
    object="$out/support/$(basename "$file" .cpp).o"
    clang++ "${flags[@]}" -c "$file" -o "$object"
    objects+=("$object")
  done
}

fuzz_target() {
  local name=$1
  shift
  if [[ ${#wanted[@]} -gt 0 && ! " ${wanted[*]} " =~ " $name " ]]; then return; fi
  [[ ${#objects[@]} -gt 0 ]] || compile_support
  clang++ "${flags[@]}" "$root/tests/fuzz/$name.cpp" "$@" "${objects[@]}" "${libs[@]}" -o "$out/$name"
  echo "built $out/$name"
}

wanted=("$@")
fuzz_target rule_book_fuzz \
  "$src/core/rules/rule.cpp" "$src/core/rules/path_pattern.cpp" \
  "$src/core/rules/rule_book.cpp" "$src/core/rules/rule_matcher.cpp"

# The property-list reader with its pre-checks (libplist itself is not instrumented).
fuzz_target property_list_fuzz "$src/platform/property_list.cpp" $(pkg-config --libs libplist-2.0)

# The undo ledger's file decoder.
fuzz_target ledger_fuzz "$src/core/clean/ledger_entry.cpp" \
  "$src/platform/trash.cpp" "$src/platform/file_ops.cpp" "$src/platform/take_rule.cpp" \
  "$src/platform/support_folder.cpp"

/usr/lib/qt6/libexec/moc "$src/platform/user_defaults.h" -o "$out/moc_user_defaults.cpp"
fuzz_target defaults_fuzz "$src/platform/user_defaults.cpp" "$out/moc_user_defaults.cpp"

fuzz_target scan_cache_fuzz "$src/core/store/scan_cache.cpp" \
  "$src/core/scan/scan_types.cpp" "$src/core/scan/scan_extras.cpp" \
  "$src/core/findings/finding.cpp" "$src/core/rules/rule.cpp" "$src/core/rules/path_pattern.cpp" \
  "$src/core/storage/storage_snapshot.cpp" "$src/core/storage/app_bundle.cpp" \
  "$src/core/storage/history_entry.cpp" "$src/core/apps/app_info.cpp" "$src/platform/system_info.cpp" \
  "$src/support/parallel_for.cpp" $(pkg-config --libs libcrypto)

# The desktop-entry reader with its Exec parser.
fuzz_target desktop_entry_fuzz "$src/platform/desktop_entry.cpp" "$src/platform/folder_listing.cpp" \
  "$src/platform/support_folder.cpp"

# dpkg's status and list readers.
fuzz_target dpkg_database_fuzz "$src/platform/dpkg_database.cpp" "$src/platform/folder_listing.cpp"
