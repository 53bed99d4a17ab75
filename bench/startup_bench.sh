#!/usr/bin/env bash
# Start-up benchmark, run by hand: runs that do little work, from a loopback HTTPS nginx, each
# against curl doing the same in the same run, tool and peer taking turns:
#   - configuration only (the release is already present) vs `curl --cacert` of the same URL;
#   - a 1 MiB zip release vs curl + unzip + rm;
#   - a tar.gz release of 20,000 files vs curl + tar -xf + rm.
# Both trust the same SSL_CERT_FILE; SSL_CERT_DIR is left at its default, as curl's CA path is.
# Prints the medians and their ratios, not verdicts.
#   bench/startup_bench.sh [RUNS]     (default 41; the tar.gz case runs half as often)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-41}
tar_runs=$(((runs + 1) / 2))
# The bench set of packages, and the tool in build/ (a new build folder without the tests).
scripts/install-deps.sh bench
new_build=()
[ -f build/CMakeCache.txt ] || new_build=(-G Ninja -DORVANE_TESTS=OFF)
cmake -S . -B build "${new_build[@]}" >/dev/null
cmake --build build --target orvane-fetch >/dev/null

work=$(mktemp -d /tmp/orvane-startup-bench.XXXXXX)
python=/usr/bin/python3
. bench/loopback_nginx.sh
trap cleanup EXIT
unset SSL_CERT_DIR
export SSL_CERT_FILE="$work/certs/ca.pem"
start_loopback_nginx
echo "making archives (1 MiB zip, tar.gz of 20,000 files)..."
make_zip small 1
"$python" - "$work/many" <<'PY'
import os, random, sys
root = sys.argv[1]
rng = random.Random(7)
for i in range(20000):
    folder = os.path.join(root, "many", f"d{i // 200:03d}")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, f"f{i:05d}.txt"), "wb") as f:
        f.write(bytes(rng.choice(b"abcdefghij \n") for _ in range(rng.randint(50, 400))))
PY
tar -czf "$work/www/many.tar.gz" -C "$work/many" many
rm -rf "$work/many"

out=$work/out
conf_url="$base/downloads?api=true&latest_releases=true"
tool() { build/orvane-fetch -os linux -arch x86_64 -hostname "127.0.0.1:$port" -output "$out" >/dev/null; }
curl_get() { curl -s --cacert "$SSL_CERT_FILE" -o "$2" "$1"; }
peer_conf() { curl_get "$conf_url" /dev/null; }
peer_zip() { curl_get "$base/small.zip" "$out/small.zip" && unzip -q -o "$out/small.zip" -d "$out" && rm "$out/small.zip"; }
peer_tar() { curl_get "$base/many.tar.gz" "$out/many.tar.gz" && tar -xf "$out/many.tar.gz" -C "$out" && rm "$out/many.tar.gz"; }
present() { rm -rf "$out"; mkdir -p "$out/small"; }
fresh() { rm -rf "$out"; mkdir -p "$out"; }

# Runs PREPARE then COMMAND, and appends COMMAND's wall time in microseconds to the array NAME.
timed() { # NAME PREPARE COMMAND
  local -n into=$1
  "$2"
  local start=${EPOCHREALTIME/./}
  "$3"
  into+=($((${EPOCHREALTIME/./} - start)))
}
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# One case: RUNS turns of tool and peer after one untimed turn each; prints its line and keeps
# the ratio of the medians in ratio[LABEL].
declare -A ratio
compare() { # LABEL RUNS ARCHIVE PREPARE PEER PEER_TEXT
  local label=$1 n=$2 archive=$3 prepare=$4 peer=$5 peer_text=$6
  local tool_us=() peer_us=() i t p
  serve_conf "$archive"
  "$prepare"; tool; "$prepare"; "$peer"
  for ((i = 0; i < n; i++)); do
    timed tool_us "$prepare" tool
    timed peer_us "$prepare" "$peer"
  done
  t=$(median "${tool_us[@]}")
  p=$(median "${peer_us[@]}")
  ratio[$label]=$(awk -v t="$t" -v p="$p" 'BEGIN {printf "%.2f", t / p}')
  awk -v t="$t" -v p="$p" -v n="$n" -v what="$label" -v peer="$peer_text" -v r="${ratio[$label]}" \
    'BEGIN { printf "%-5s orvane-fetch %.3f s   %s %.3f s   ratio %sx   (medians of %d)\n",
                    what, t / 1e6, peer, p / 1e6, r, n }'
}

compare conf "$runs" small.zip present peer_conf "curl --cacert"
compare zip "$runs" small.zip fresh peer_zip "curl + unzip + rm"
compare tar "$tar_runs" many.tar.gz fresh peer_tar "curl + tar -xf + rm"
echo "ratios: configuration only ${ratio[conf]}x, 1 MiB zip ${ratio[zip]}x," \
  "tar.gz of 20,000 files ${ratio[tar]}x"
