#!/usr/bin/env bash
# Installs the build dependencies, builds everything (tests with AddressSanitizer and
# UndefinedBehaviorSanitizer, warnings fatal) and runs every test with ctest.
#
#   scripts/test.sh            the sanitized build in build/test, every test, then every fuzz
#                              target for a few seconds (tests/fuzz/run.sh)
#   scripts/test.sh --release  the Release build in build/release, every test
#   scripts/test.sh --tsan     the engine tests under ThreadSanitizer in build/tsan
# JOBS (default: the number of cores) limits the build, TEST_JOBS (default: JOBS) ctest.
# Every run ends with the number of skipped tests; with CI=true any skipped test fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
test_jobs=${TEST_JOBS:-$jobs}
mode=sanitized
for arg in "$@"; do
  case $arg in
    --tsan) mode=tsan ;;
    --release) mode=release ;;
    *) echo "usage: $0 [--release | --tsan]" >&2; exit 2 ;;
  esac
done
"$root/scripts/install-deps.sh"
export QT_QPA_PLATFORM=offscreen

# Runs ctest in the current build folder with the given arguments, then counts the skipped tests:
# a GoogleTest case prints "[  SKIPPED ] <name> (<n> ms)", a Qt Test function "SKIP   : <name>".
run_tests() {
  local status=0
  ctest --output-on-failure "$@" || status=$?
  local skipped
  skipped=$(grep -E '^\[  SKIPPED \] .* \([0-9]+ ms\)$|^SKIP   : ' Testing/Temporary/LastTest.log || true)
  if [[ -z $skipped ]]; then
    echo "Skipped tests: 0"
  else
    echo "Skipped tests: $(wc -l <<<"$skipped")"
    echo "$skipped"
    if [[ ${CI:-} == true ]]; then
      echo "A CI run must run every test." >&2
      status=1
    fi
  fi
  return "$status"
}

case $mode in
  tsan)
    # The engine tests only (tests/core): Qt Quick under ThreadSanitizer reports inside its own
    # uninstrumented libraries and tells nothing about our code.
    build="$root/build/tsan"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLMOOR_TSAN=ON -DQUILLMOOR_WERROR=ON \
      -DQUILLMOOR_BUILD_BENCH=OFF
    targets=$(cd "$root/tests/core" && for d in */; do echo "test_core_${d%/}"; done)
    # shellcheck disable=SC2086
    cmake --build "$build" -j "$jobs" --target $targets
    export TSAN_OPTIONS="suppressions=$root/tests/tsan.supp:second_deadlock_stack=1"
    cd "$build"
    run_tests --timeout 900 -j "$test_jobs" -E '^app\.'
    ;;
  release)
    # The optimised build the app ships as: some memory faults show only there. Every test; the
    # benchmarks are left out. Warnings are fatal in the sanitized build; the optimiser's flow
    # warnings (maybe-uninitialized inside Qt's and the standard library's headers) are shown here
    # but do not stop the run.
    build="$root/build/release"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMOOR_BUILD_BENCH=OFF
    cmake --build "$build" -j "$jobs"
    cd "$build"
    run_tests --timeout 600 -j "$test_jobs"
    ;;
  sanitized)
    # Formatting is part of the build: a file that differs from .clang-format fails the run.
    (cd "$root" && git ls-files -z 'src/*.h' 'src/*.cpp' 'tests/*.h' 'tests/*.cpp' 'bench/*.h' 'bench/*.cpp' \
      'tools/*.h' 'tools/*.cpp' | xargs -0 clang-format --dry-run -Werror)

    build="$root/build/test"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLMOOR_SANITIZE=ON -DQUILLMOOR_WERROR=ON \
      -DQUILLMOOR_SHARED_LIBS=ON
    cmake --build "$build" -j "$jobs"
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
    export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    cd "$build"
    status=0
    run_tests --timeout 600 -j "$test_jobs" || status=$?
    # The parsers of files we did not write: every fuzz target over its seeds and a few seconds more.
    "$root/tests/fuzz/run.sh" || status=1
    exit "$status"
    ;;
esac
