#!/usr/bin/env bash
# Whole-fetch benchmark, run by hand: a release of a large zip fetched end to end from a loopback
# HTTPS nginx, against `curl -o` followed by `unzip` of the same archive in the same run; the
# download alone against `curl`; and the tool's peak resident memory for a small and a large
# archive. Prints ratios, not verdicts.
#   bench/fetch_bench.sh [SIZE_MIB]     (default 1024)
set -euo pipefail
cd "$(dirname "$0")/.."
size_mib=${1:-1024}
# The bench set of packages, and the programs in build/ (a new build folder without the tests).
scripts/install-deps.sh bench
new_build=()
[ -f build/CMakeCache.txt ] || new_build=(-G Ninja -DORVANE_TESTS=OFF)
cmake -S . -B build "${new_build[@]}" -DORVANE_BENCH=ON >/dev/null
cmake --build build --target orvane-fetch download_driver >/dev/null

work=$(mktemp -d /tmp/orvane-fetch-bench.XXXXXX)
python=/usr/bin/python3
. bench/loopback_nginx.sh
trap cleanup EXIT
start_loopback_nginx
echo "making archives ($size_mib MiB and 1 MiB uncompressed)..."
make_zip big "$size_mib"
make_zip small 1

conf() { serve_conf "$1.zip"; }
export SSL_CERT_FILE="$work/certs/ca.pem"
seconds() { "$python" -c 'import sys,time; print(time.time())'; }
timed() { # stores elapsed seconds in $elapsed
  local start end
  start=$(seconds); "$@"; end=$(seconds)
  elapsed=$("$python" -c "print($end - $start)")
}
peak_rss() { # prints the peak RSS in MiB of a command
  /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1 | awk '{printf "%.1f", $1/1024}'
}
fresh() { rm -rf "$work/out"; mkdir -p "$work/out"; }

conf big
fresh; timed build/orvane-fetch -os linux -arch x86_64 -hostname "127.0.0.1:$port" -output "$work/out" >/dev/null
tool=$elapsed
fresh; timed sh -c "curl -s --cacert '$SSL_CERT_FILE' -o '$work/out/big.zip' '$base/big.zip' && unzip -q -o '$work/out/big.zip' -d '$work/out'"
peer=$elapsed
fresh; timed build/bench/download_driver "$base/big.zip" "$work/out/big.zip"
dl=$elapsed
fresh; timed curl -s --cacert "$SSL_CERT_FILE" -o "$work/out/big.zip" "$base/big.zip"
curl_dl=$elapsed
fresh; rss_big=$(peak_rss build/orvane-fetch -os linux -arch x86_64 -hostname "127.0.0.1:$port" -output "$work/out")
conf small
fresh; rss_small=$(peak_rss build/orvane-fetch -os linux -arch x86_64 -hostname "127.0.0.1:$port" -output "$work/out")

zip_bytes=$(stat -c %s "$work/www/big.zip")
"$python" - "$size_mib" "$tool" "$peer" "$dl" "$curl_dl" "$rss_small" "$rss_big" "$zip_bytes" <<'PY'
import sys
mib, tool, peer, dl, curl_dl, rss_small, rss_big, zip_bytes = sys.argv[1:]
mib = int(mib); tool, peer, dl, curl_dl = map(float, (tool, peer, dl, curl_dl))
print(f"archive: {int(zip_bytes) / 2**20:.0f} MiB compressed, {mib} MiB unpacked")
print(f"whole fetch of a {mib} MiB deflated release: orvane-fetch {tool:.2f} s, "
      f"curl -o + unzip {peer:.2f} s, ratio {tool / peer:.2f}x")
print(f"download alone: orvane-fetch {dl:.2f} s, curl {curl_dl:.2f} s, "
      f"speed ratio {curl_dl / dl:.2f}x curl's")
print(f"peak resident memory of orvane-fetch: {rss_small} MiB (1 MiB archive), "
      f"{rss_big} MiB ({mib} MiB archive)")
PY
