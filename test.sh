#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test through ctest in
# two builds: Debug with the address and undefined-behaviour sanitizers
# (build/test) and the optimised build that users run (Release, as run.sh
# builds it, in build/release-test).
#   ./test.sh            both builds
#   ./test.sh --debug    the sanitizer build only
#   ./test.sh --release  the optimised build only
# Other arguments go to ctest, e.g. -R PatientsStandin or
# --repeat until-fail:10.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh

builds=()
ctest_args=()
for arg in "$@"; do
  case "$arg" in
    --debug) builds+=(debug) ;;
    --release) builds+=(release) ;;
    *) ctest_args+=("$arg") ;;
  esac
done
[ ${#builds[@]} -gt 0 ] || builds=(debug release)

JOBS=${JOBS:-$(nproc)}
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Configures, builds and tests one build directory.
run_build() {
  local dir=$1
  shift
  echo "== $dir"
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null &&
    cmake --build "$dir" -j "$JOBS" &&
    ctest --test-dir "$dir" --output-on-failure -j "$JOBS" "${ctest_args[@]}"
}

# Both builds run even when the first fails, so that one run shows both;
# the failures of each are named again at the end, where a log's tail shows.
status=0
failed=()
for build in "${builds[@]}"; do
  case "$build" in
    debug) dir=${BUILD_DIR:-build/test}; flags=(-DCMAKE_BUILD_TYPE=Debug -DVM_SANITIZE=ON -DVM_WERROR=ON) ;;
    release) dir=${RELEASE_BUILD_DIR:-build/release-test}; flags=(-DCMAKE_BUILD_TYPE=Release -DVM_BUILD_BENCH=OFF) ;;
  esac
  rm -f "$dir/Testing/Temporary/LastTestsFailed.log"
  run_build "$dir" "${flags[@]}" || { status=1; failed+=("$dir"); }
done
# The tail of one failed test's output, as ctest logged it.
failed_output() {
  local log=$1 name=$2
  awk -v name="$name" '
    $0 ~ "^[0-9]+/[0-9]+ Testing: " {
      test = substr($0, index($0, ": ") + 2)
      sub(/  #.*/, "", test)
      if (test == name) { on = 1; next }
    }
    on && /^<end of output>$/ { exit }
    on { print }' "$log" | tail -n 60
}
for dir in "${failed[@]}"; do
  echo "== failed in $dir:"
  cat "$dir/Testing/Temporary/LastTestsFailed.log" 2>/dev/null || echo "(the build or ctest itself)"
done
for dir in "${failed[@]}"; do
  [ -f "$dir/Testing/Temporary/LastTestsFailed.log" ] || continue
  while IFS= read -r line; do
    name=${line#*:}
    name=${name%%  #*}
    echo "== output of $name ($dir), its end:"
    failed_output "$dir/Testing/Temporary/LastTest.log" "$name"
  done <"$dir/Testing/Temporary/LastTestsFailed.log"
done
exit $status
