#!/usr/bin/env bash
# Times zip unpacking: our extract_driver against Info-ZIP unzip and bsdtar on the same archives
# in the same run, and prints seconds, throughput, peak resident memory and the ratio to bsdtar.
# Run by hand (not by CI), from anywhere:
#   bench/extract_bench.sh [build-dir]        (default: build, relative to the repository)
# It installs the bench set of packages (scripts/install-deps.sh bench) and builds
# extract_driver in the build folder first (a new build folder is made without the tests).
# Environment: SIZE_MIB (default 1024) for the two large archives, FILES (default 20000) for the
# many-file archive, REPEAT (default 3) runs per tool of which the fastest counts (writeback
# makes single runs noisy), BENCH_DIR for the scratch folder's parent (default: the build dir).
# The scratch folder holds the archives and one unpacked copy at a time, about 2.5 x SIZE_MIB
# MiB at its peak, and is removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
size_mib=${SIZE_MIB:-1024}
files=${FILES:-20000}
repeat=${REPEAT:-3}
driver=$build/bench/extract_driver
scripts/install-deps.sh bench
new_build=()
[ -f "$build/CMakeCache.txt" ] || new_build=(-G Ninja -DORVANE_TESTS=OFF)
cmake -S . -B "$build" "${new_build[@]}" -DORVANE_BENCH=ON >/dev/null
cmake --build "$build" --target extract_driver >/dev/null
for tool in "$driver" unzip bsdtar /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "extract_bench: missing $tool" >&2; exit 1; }
done

work=$(mktemp -d "${BENCH_DIR:-$build}/extract-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "building archives in $work (${size_mib} MiB large entries, ${files} small files)"
python3 - "$work" "$size_mib" "$files" <<'PY'
import os, random, sys, zipfile
work, size_mib, files = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(7)
words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz0123456789") for _ in range(rng.randint(2, 12)))
         for _ in range(5000)]
def chunk(n):
    # Text-like data with some random bytes: deflate gets it to about a third.
    parts, total = [], 0
    while total < n:
        piece = rng.choice(words) + b" " if rng.random() < 0.8 else os.urandom(8)
        parts.append(piece)
        total += len(piece)
    return b"".join(parts)[:n]
block = chunk(1 << 20)
for name, method in (("deflated.zip", zipfile.ZIP_DEFLATED), ("stored.zip", zipfile.ZIP_STORED)):
    with zipfile.ZipFile(os.path.join(work, name), "w", compression=method, allowZip64=True) as z:
        with z.open("big.bin", "w", force_zip64=True) as out:
            for i in range(size_mib):
                out.write(block[i % 997:] + block[:i % 997])
with zipfile.ZipFile(os.path.join(work, "many.zip"), "w", compression=zipfile.ZIP_DEFLATED) as z:
    for i in range(files):
        z.writestr("d%03d/f%05d.txt" % (i % 200, i), chunk(512 + rng.randint(0, 3584)))
PY

measure() {  # label command...: prints "seconds peak-KiB" of the fastest of $repeat runs
  local out=$work/out best=""
  shift
  for ((run = 0; run < repeat; run++)); do
    rm -rf "$out"
    mkdir -p "$out"
    sync
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || {
      echo "extract_bench: $* failed: $(cat "$work/stderr")" >&2
      exit 1
    }
    best=$(awk -v best="$best" '{ if (best == "" || $1 + 0 < substr(best, 1, index(best, " ") - 1) + 0) print $1, $2; else print best }' "$work/time")
  done
  echo "$best"
}

printf "\n%-13s %-15s %9s %14s %12s %10s\n" archive tool seconds throughput "peak RSS" "vs bsdtar"
for archive in deflated stored many; do
  zip=$work/$archive.zip
  declare -A secs=() rss=()
  read -r secs[ours] rss[ours] < <(measure ours "$driver" "$zip" "$work/out")
  read -r secs[unzip] rss[unzip] < <(measure unzip unzip -q -o "$zip" -d "$work/out")
  read -r secs[bsdtar] rss[bsdtar] < <(measure bsdtar bsdtar -xf "$zip" -C "$work/out")
  for tool in ours unzip bsdtar; do
    s=${secs[$tool]}
    if [ "$archive" = many ]; then
      rate=$(awk -v n="$files" -v s="$s" 'BEGIN { printf "%.0f files/s", n / (s > 0 ? s : 0.001) }')
    else
      rate=$(awk -v m="$size_mib" -v s="$s" 'BEGIN { printf "%.0f MB/s", m * 1.048576 / (s > 0 ? s : 0.001) }')
    fi
    ratio=$(awk -v b="${secs[bsdtar]}" -v s="$s" 'BEGIN { printf "%.2fx", b / (s > 0 ? s : 0.001) }')
    label=$tool
    [ "$tool" = ours ] && label=extract_driver
    printf "%-13s %-15s %9s %14s %9.1f MiB %10s\n" "$archive.zip" "$label" "$s" "$rate" \
      "$(awk -v k="${rss[$tool]}" 'BEGIN { print k / 1024 }')" "$ratio"
  done
  unset secs rss
done
rm -rf "$work/out"
