#!/usr/bin/env bash
# The one test command: installs what is missing, builds, and runs every test through ctest:
# the Windows build (cross-compiled, its tests under wine), the normal build (with host-side
# tests of the Windows build under wine), the same tests under AddressSanitizer +
# UndefinedBehaviorSanitizer, and the fuzz targets for a short while each.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1

echo "== Windows build"
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DORVANE_WERROR=ON -DORVANE_BENCH=OFF >/dev/null
cmake --build build-windows -j "$jobs"
scripts/check-windows-imports.sh build-windows/orvane-fetch.exe
echo "== Windows tests under wine"
scripts/wine-run.sh "$PWD/build-windows/wineprefix"
ctest --test-dir build-windows -j "$jobs" --timeout 600

echo "== build"
cmake -S . -B build -G Ninja -DORVANE_WERROR=ON -DORVANE_WINDOWS_BUILD="$PWD/build-windows" \
  >/dev/null
cmake --build build -j "$jobs"
echo "== tests"
ctest --test-dir build -j "$jobs" --timeout 600

echo "== archive tests, Linux build with zlib alone (ISA-L off)"
cmake -S . -B build-zlib -G Ninja -DORVANE_WERROR=ON -DORVANE_ISAL=OFF -DORVANE_BENCH=OFF \
  >/dev/null
cmake --build build-zlib -j "$jobs" --target unit_archive
ctest --test-dir build-zlib -j "$jobs" --timeout 600 -L unit  # unit_archive's: the only one built

echo "== tests under AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DORVANE_WERROR=ON -DORVANE_SANITIZE=ON -DORVANE_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j "$jobs" --timeout 900

echo "== fuzz targets"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DORVANE_FUZZ=ON -DORVANE_TESTS=OFF \
  -DORVANE_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$jobs"
ctest --test-dir build-fuzz -j "$jobs" -L fuzz
