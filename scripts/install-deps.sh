#!/usr/bin/env bash
# Installs every Debian package that the build, the tests, the fuzzers, the demo and the
# benchmarks need. Idempotent: quiet and quick when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format
  libcurl4-openssl-dev libssl-dev zlib1g-dev libisal-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-cryptography openssl ca-certificates curl
  tar gzip unzip libarchive-tools tinyproxy nginx-light util-linux time
  # The Windows build, cross-compiled and tested under wine.
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev googletest
  wine wine64 libgnutls30
)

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
echo "install-deps: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
