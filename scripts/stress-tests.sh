#!/usr/bin/env bash
# Runs test programs many times with several copies side by side, as a busy machine would, and
# prints every program that failed even once. A test that waits for a time instead of the state it
# checks shows up here long before it fails CI by chance.
#
#   scripts/stress-tests.sh [--build DIR] [--copies N] [--runs N] [--load N] [--logs DIR] [REGEX]
#
#   --build DIR   the build folder holding the test programs (default build/release; build/test is
#                 the sanitized build, whose sanitizer options are then set as scripts/test.sh does)
#   --copies N    programs running side by side (default 8)
#   --runs N      runs of each program (default 100)
#   --load N      CPU burners kept busy beside the copies for the whole run, so that the result does
#                 not hang on what else the machine happens to be doing (default twice the cores,
#                 2 x nproc: the worst load CI sees, every core busy twice over; 0 for none). They
#                 are stopped when the script ends, also on Ctrl+C or a kill; one whose script went
#                 away without stopping it (kill -9) stops itself within a second.
#   --logs DIR    where the output of each failed run is kept (default a new temporary folder)
#   REGEX         which programs, by file name (default ^test_app_, the app's Qt Test programs;
#                 ^test_core_ for the engine's GoogleTest programs)
#
# Each program runs whole (every test function or case in it), the same way ctest starts it, in
# rounds: every program once, then every program again, so copies of different programs overlap.
# It builds nothing: build first (scripts/test.sh or scripts/test.sh --release). Exits 1 when any
# run failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
copies=8
runs=100
logs=""
pattern='^test_app_'
load=$((2 * $(nproc)))
while (($#)); do
  case $1 in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --copies) copies=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --load) load=$2; shift 2 ;;
    --logs) logs=$2; shift 2 ;;
    -h | --help) sed -n '2,25p' "$0"; exit 0 ;;
    -*) echo "usage: $0 [--build DIR] [--copies N] [--runs N] [--load N] [--logs DIR] [REGEX]" >&2; exit 2 ;;
    *) pattern=$1; shift ;;
  esac
done
[[ $load =~ ^[0-9]+$ ]] || { echo "--load takes a number of burners, not '$load'." >&2; exit 2; }
[[ -d $build/tests ]] || { echo "No test programs in $build/tests: build first." >&2; exit 2; }
mapfile -t programs < <(find "$build/tests" -maxdepth 1 -type f -executable -printf '%f\n' | grep -E "$pattern" | sort)
((${#programs[@]})) || { echo "No test program in $build/tests matches $pattern." >&2; exit 2; }
# Made only once there is something to run, so a pattern that matches nothing leaves nothing behind.
[[ -n $logs ]] || logs=$(mktemp -d -t quillmoor-stress.XXXXXX)
mkdir -p "$logs"

export QT_QPA_PLATFORM=offscreen
# A run's one limit is the timeout below, as ctest's is for the app tests: Qt Test's watchdog for a
# single test function gets the same (tests/CMakeLists.txt).
export QTEST_FUNCTION_TIMEOUT=900000
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export STRESS_TESTS="$build/tests" STRESS_LOGS="$logs"

# One run of one program: its output is kept only when it failed, and its name is recorded as
# passed or failed in results.
run_one() {
  local program=$1 round=$2
  local log="$STRESS_LOGS/$program.$round.log" start=$EPOCHREALTIME
  if (cd "$STRESS_TESTS" && timeout 900 "./$program") >"$log" 2>&1; then
    rm -f "$log"
    echo "pass $program $start $EPOCHREALTIME" >>"$STRESS_LOGS/results"
  else
    echo "fail $program $start $EPOCHREALTIME" >>"$STRESS_LOGS/results"
    echo "FAILED: $program (round $round), output in $log"
  fi
}
export -f run_one

# The load: each burner spins until it is stopped, and also stops once this script is gone.
burners=()
stop_burners() {
  ((${#burners[@]})) || return 0
  kill "${burners[@]}" 2>/dev/null || true
  wait "${burners[@]}" 2>/dev/null || true
  burners=()
}
trap stop_burners EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
burn() {
  local script=$1 i
  while kill -0 "$script" 2>/dev/null; do
    for ((i = 0; i < 100000; ++i)); do :; done
  done
}
for ((i = 0; i < load; ++i)); do
  burn $$ &
  burners+=($!)
done

echo "Running ${#programs[@]} programs from $build/tests $runs times each, $copies side by side, beside $load CPU burners; logs in $logs"
: >"$logs/results"
status=0
for ((round = 1; round <= runs; ++round)); do
  for program in "${programs[@]}"; do printf '%s %s\n' "$program" "$round"; done
done | xargs -P "$copies" -L 1 bash -c 'run_one "$0" "$1"' || status=$?

echo
printf '%-60s %5s %6s %9s\n' program runs failed "mean s"
awk '{ runs[$2]++; seconds[$2] += $4 - $3; if ($1 == "fail") failed[$2]++ }
     END { for (p in runs) printf "%-60s %5d %6d %9.1f\n", p, runs[p], failed[p], seconds[p] / runs[p] }' \
  "$logs/results" | sort
failures=$(grep -c '^fail ' "$logs/results" || true)
total=$(wc -l <"$logs/results")
echo "$total runs, $failures failed ($copies side by side, $load CPU burners, $(nproc) cores)"
((failures == 0 && status == 0)) || exit 1
