#!/usr/bin/env bash
# The one test command: installs what is missing (scripts/install-deps.sh test), then runs its
# stages, each a build and its tests through ctest:
#   format   every C++ file as clang-format writes it (no build)
#   windows  the Windows build (cross-compiled, its imports checked) and its tests under wine
#   linux    the normal build, with host-side tests of the Windows build under wine
#   zlib     the archive tests of a Linux build with zlib alone (ISA-L off)
#   asan     the same tests under AddressSanitizer + UndefinedBehaviorSanitizer
#   fuzz     the fuzz targets, for a short while each
# A failing stage does not stop the later ones. The end is a summary: per stage the tests passed,
# failed and skipped and the time taken, then the line "N passed, N failed, N skipped" of all
# stages. The exit status is 1 when any stage failed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1
results=$(mktemp -d /tmp/orvane-test-results.XXXXXX)
trap 'rm -rf "$results"' EXIT
summary=()
passed_total=0 failed_total=0 skipped_total=0 any_failed=0

# ctest with the given arguments; its results count in the summary of the stage that runs it.
run_ctest() {
  ctest "$@" --output-junit "$stage_results/$(date +%s%N).xml"
}

# "passed failed skipped" of the ctest runs recorded in the folder $1.
count_results() {
  /usr/bin/python3 - "$1" <<'PY'
import glob, sys, xml.etree.ElementTree as ET
passed = failed = skipped = 0
for path in glob.glob(sys.argv[1] + "/*.xml"):
    suite = ET.parse(path).getroot()
    tests, failures = int(suite.get("tests", 0)), int(suite.get("failures", 0))
    missed = int(suite.get("skipped", 0)) + int(suite.get("disabled", 0))
    passed += tests - failures - missed
    failed += failures
    skipped += missed
print(passed, failed, skipped)
PY
}

# stage NAME COMMAND...: runs COMMAND (under set -e) as the stage NAME and records its counts
# and time. A stage that fails outside its tests (a build, say) counts as one failure.
stage() {
  local name=$1 start=$SECONDS status passed failed skipped result=ok
  shift
  echo "== $name"
  stage_results=$results/${#summary[@]}
  mkdir -p "$stage_results"
  set +e
  (
    set -e
    "$@"
  )
  status=$?
  set -e
  read -r passed failed skipped < <(count_results "$stage_results")
  if [ "$status" -ne 0 ]; then
    any_failed=1
    result=FAILED
    if [ "$failed" -eq 0 ]; then
      failed=1
      result="FAILED (outside the tests)"
    fi
  fi
  passed_total=$((passed_total + passed))
  failed_total=$((failed_total + failed))
  skipped_total=$((skipped_total + skipped))
  local seconds=$((SECONDS - start))
  summary+=("$(printf '%-10s %7d %7d %8d %5dm%02ds  %s' "$name" "$passed" "$failed" "$skipped" \
    $((seconds / 60)) $((seconds % 60)) "$result")")
}

# Every C++ file as clang-format with the project's .clang-format would write it.
format_stage() {
  git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
}

windows_stage() {
  cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_WERROR=ON -DORVANE_BENCH=OFF >/dev/null
  cmake --build build-windows -j "$jobs"
  scripts/check-windows-imports.sh build-windows/orvane-fetch.exe
  echo "-- tests under wine"
  scripts/wine-run.sh "$PWD/build-windows/wineprefix"
  run_ctest --test-dir build-windows -j "$jobs" --timeout 600
}

linux_stage() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_WERROR=ON \
    -DORVANE_TESTS=ON -DORVANE_BENCH=ON -DORVANE_WINDOWS_BUILD="$PWD/build-windows" >/dev/null
  cmake --build build -j "$jobs"
  run_ctest --test-dir build -j "$jobs" --timeout 600
}

zlib_stage() {
  cmake -S . -B build-zlib -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_WERROR=ON \
    -DORVANE_ISAL=OFF -DORVANE_BENCH=OFF >/dev/null
  cmake --build build-zlib -j "$jobs" --target unit_archive
  # unit_archive's tests: the only unit tests built here.
  run_ctest --test-dir build-zlib -j "$jobs" --timeout 600 -L unit
}

asan_stage() {
  cmake -S . -B build-asan -G Ninja -DORVANE_WERROR=ON -DORVANE_SANITIZE=ON -DORVANE_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=Debug >/dev/null
  cmake --build build-asan -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_ctest --test-dir build-asan -j "$jobs" --timeout 900
}

fuzz_stage() {
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVANE_FUZZ=ON -DORVANE_TESTS=OFF -DORVANE_BENCH=OFF >/dev/null
  cmake --build build-fuzz -j "$jobs"
  run_ctest --test-dir build-fuzz -j "$jobs" -L fuzz
}

stage format format_stage
stage windows windows_stage
stage linux linux_stage
stage zlib zlib_stage
stage asan asan_stage
stage fuzz fuzz_stage

echo "== summary"
printf '%-10s %7s %7s %8s %9s  %s\n' stage passed failed skipped time result
printf '%s\n' "${summary[@]}"
echo "$passed_total passed, $failed_total failed, $skipped_total skipped"
exit "$any_failed"
