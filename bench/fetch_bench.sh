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
chmod 755 "$work"  # nginx workers may run as another user
nginx_pid=
cleanup() {
  [ -n "${KEEP:-}" ] && { echo "kept $work"; [ -n "$nginx_pid" ] && kill "$nginx_pid"; return; }
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

python=/usr/bin/python3
"$python" tests/fixtures/make_certs.py "$work/certs" >/dev/null
mkdir -p "$work/www"

# One deflated entry of text-like data with some random bytes (deflate gets it to about a third).
make_zip() { # NAME MIB
  "$python" - "$work/www/$1.zip" "$1" "$2" <<'PY'
import os, random, sys, zipfile
path, name, mib = sys.argv[1], sys.argv[2], int(sys.argv[3])
rng = random.Random(7)
words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz0123456789") for _ in range(rng.randint(2, 12)))
         for _ in range(5000)]
parts, total = [], 0
while total < (1 << 20):
    piece = rng.choice(words) + b" " if rng.random() < 0.8 else os.urandom(8)
    parts.append(piece)
    total += len(piece)
block = b"".join(parts)[: 1 << 20]
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
    with z.open(name + "/data.bin", "w", force_zip64=True) as f:
        for i in range(mib):
            f.write(block[i % 7:] + block[:i % 7])
PY
}
echo "making archives ($size_mib MiB and 1 MiB uncompressed)..."
make_zip big "$size_mib"
make_zip small 1

port=$("$python" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat >"$work/nginx.conf" <<NGINX
daemon off;
worker_processes 2;
error_log $work/nginx-error.log;
pid $work/nginx.pid;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path $work/tmp; proxy_temp_path $work/tmp; fastcgi_temp_path $work/tmp;
  uwsgi_temp_path $work/tmp; scgi_temp_path $work/tmp;
  sendfile on;
  server {
    listen 127.0.0.1:$port ssl;
    ssl_certificate $work/certs/server.pem;
    ssl_certificate_key $work/certs/server.key;
    root $work/www;
    location = /downloads { default_type application/json; }
  }
}
NGINX
mkdir -p "$work/tmp"
nginx -c "$work/nginx.conf" -p "$work" &
nginx_pid=$!
for _ in $(seq 50); do (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && break; sleep 0.1; done
base="https://127.0.0.1:$port"

conf() { # NAME
  printf '{"1.0": {"version": "1.0", "downloads": {"linux_x86_64": "%s/%s.zip"}}}' "$base" "$1" \
    >"$work/www/downloads"
}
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
