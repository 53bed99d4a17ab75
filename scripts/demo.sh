#!/usr/bin/env bash
# The demo: builds the tool, starts a loopback HTTPS release server with a throwaway CA, and runs
# orvane-fetch against it twice with -verbose: the first run fetches and unpacks a zip and a
# tar.gz release, the second finds them present. Then it shows the unpacked tree.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target orvane-fetch >/dev/null

work=$(mktemp -d /tmp/orvane-demo.XXXXXX)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

python=/usr/bin/python3
"$python" tests/fixtures/make_certs.py "$work/certs"

# Two releases for the platform linux_x86_64, each holding a top-level folder named after its
# archive without the last extension (that folder is what marks a release as present).
mkdir -p "$work/files" "$work/src"
zipname=orvanedb-linux-x86_64-2.6.1
mkdir -p "$work/src/$zipname/bin"
printf '#!/bin/sh\necho "orvanedb 2.6.1"\n' >"$work/src/$zipname/bin/orvaned"
echo "orvanedb 2.6.1 for linux_x86_64" >"$work/src/$zipname/README"
(cd "$work/src" && "$python" -c 'import shutil,sys; shutil.make_archive(sys.argv[1], "zip", ".", sys.argv[2])' \
  "$work/files/$zipname" "$zipname")
tarname=orvanedb-linux-x86_64-2.4.9.tar
mkdir -p "$work/src/$tarname/bin"
printf '#!/bin/sh\necho "orvanedb 2.4.9"\n' >"$work/src/$tarname/bin/orvaned"
tar -czf "$work/files/$tarname.gz" -C "$work/src" "$tarname"

cat >"$work/routes.json" <<JSON
{"/downloads": {"headers": [["Content-Type", "application/json"]], "body":
  "{\"2.6\": {\"version\": \"2.6.1\", \"downloads\": {\"linux_x86_64\": \"{base}/files/$zipname.zip\", \"win32_x86_64-2008plus\": \"{base}/files/orvanedb-win32-2.6.1.zip\"}},\n \"2.4\": {\"version\": \"2.4.9\", \"downloads\": {\"linux_x86_64\": \"{base}/files/$tarname.gz\"}},\n \"2.2\": {\"version\": 2.2, \"downloads\": {\"win32_x86_64\": \"{base}/files/orvanedb-win32-2.2.0.zip\"}}}\n"}}
JSON

coproc SERVER { exec "$python" tests/fixtures/release_server.py --host 127.0.0.1 \
  --cert "$work/certs/server.pem" --key "$work/certs/server.key" \
  --routes "$work/routes.json" --root "$work" 2>"$work/server.log"; }
server_pid=$SERVER_PID
read -r ready port <&"${SERVER[0]}"
[ "$ready" = READY ] || { echo "demo: the release server did not start" >&2; exit 1; }

out="$work/releases"
mkdir -p "$out"
run() {
  echo "\$ orvane-fetch -os Linux -arch amd64 -hostname 127.0.0.1:$port -output $out -verbose"
  SSL_CERT_FILE="$work/certs/ca.pem" build/orvane-fetch -os Linux -arch amd64 \
    -hostname "127.0.0.1:$port" -output "$out" -verbose
}
echo "== first run: both releases are new"
run
echo
echo "== second run: both releases are already there"
run
echo
echo "== the output directory"
(cd "$out" && find . -mindepth 1 | sort)
