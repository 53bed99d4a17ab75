#!/usr/bin/env bash
# Installs the missing Debian packages of one set:
#   scripts/install-deps.sh demo    the tool's Linux build and what scripts/demo.sh runs
#   scripts/install-deps.sh bench   the demo set and what the benchmarks under bench/ run
#   scripts/install-deps.sh test    all of them, and the tests, the sanitizer and fuzz builds and
#                                   the Windows build under wine (what scripts/test.sh runs)
# Without a set it installs the test set. Silent when the set is there already; otherwise one
# line tells how many packages are fetched and their size, with apt's progress on a terminal.
set -euo pipefail

# Each package is named once, in the first set that needs it; each set takes in those before it.
demo_packages=(
  build-essential cmake ninja-build pkg-config libcurl4-openssl-dev libssl-dev zlib1g-dev
  libisal-dev python3 python3-cryptography openssl ca-certificates tar gzip
)
bench_packages=(libbenchmark-dev curl unzip libarchive-tools nginx-light time)
test_packages=(
  clang libclang-rt-14-dev clang-format libgtest-dev libgmock-dev tinyproxy util-linux
  # The Windows build, cross-compiled and tested under wine.
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev googletest
  wine wine64 libgnutls30
)

set_name=${1:-test}
case $set_name in
  demo) packages=("${demo_packages[@]}") ;;
  bench) packages=("${demo_packages[@]}" "${bench_packages[@]}") ;;
  test) packages=("${demo_packages[@]}" "${bench_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: scripts/install-deps.sh [demo|bench|test]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  sudo=sudo
else
  sudo=
fi
log=$(mktemp /tmp/orvane-install-deps.XXXXXX)
trap 'rm -f "$log"' EXIT
# Prints the log of a failed step and ends the script.
fail() {
  echo >&2
  cat "$log" >&2
  echo "install-deps: $1 failed" >&2
  exit 1
}

echo "install-deps: the $set_name set lacks ${missing[*]}"
$sudo apt-get update -qq >"$log" 2>&1 || fail "apt-get update"
# What apt would install (one "Inst PACKAGE ..." line each, dependencies included), and the
# archives it would fetch for them (one "'URI' FILE SIZE HASH" line each: none in its cache).
$sudo apt-get install -qq --no-install-recommends --simulate "${missing[@]}" >"$log" 2>&1 ||
  fail "apt-get install --simulate"
count=$(grep -c '^Inst ' "$log" || true)
$sudo apt-get install -qq --no-install-recommends --print-uris "${missing[@]}" >"$log" 2>&1 ||
  fail "apt-get install --print-uris"
megabytes=$(awk "/^'/ { bytes += \$3 } END { printf \"%.1f\", bytes / 1e6 }" "$log")
line="install-deps: installing $count packages, dependencies included ($megabytes MB to download)"

# apt's status lines ("dlstatus:N:PERCENT:TEXT", "pmstatus:PACKAGE:PERCENT:TEXT") as a
# percentage at the end of the stage line, rewritten in place on a terminal.
show_progress() {
  local kind what percent
  while IFS=: read -r kind _ percent _; do
    case $kind in
      dlstatus) what=downloading ;;
      pmstatus) what=installing ;;
      *) continue ;;
    esac
    if [ -t 1 ]; then printf '\r%s: %s %d%%\033[K' "$line" "$what" "${percent%%.*}"; fi
  done
}
if [ -t 1 ]; then printf '%s' "$line"; else printf '%s ...' "$line"; fi
if ! $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  -o APT::Status-Fd=3 "${missing[@]}" 3>&1 >"$log" 2>&1 | show_progress; then
  fail "apt-get install"
fi
if [ -t 1 ]; then printf '\r%s: done\033[K\n' "$line"; else echo " done"; fi
