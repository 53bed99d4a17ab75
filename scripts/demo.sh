#!/usr/bin/env bash
# The demo: installs the demo set of packages (scripts/install-deps.sh demo), builds the tool,
# starts a loopback HTTPS release server with a throwaway CA, and runs orvane-fetch against it
# twice with -verbose: the first run fetches and unpacks a zip and a tar.gz release, the second
# finds them present. Then it shows the unpacked tree. Each stage prints one line.
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d /tmp/orvane-demo.XXXXXX)
log=$work/stage.log
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# quietly LABEL COMMAND...: one line for the stage; COMMAND's output only when it fails.
quietly() {
  local label=$1
  shift
  echo "demo: $label"
  "$@" >"$log" 2>&1 || {
    cat "$log" >&2
    echo "demo: $label failed" >&2
    exit 1
  }
}
# ninja's "[DONE/TOTAL] ..." lines as a count at the end of the stage line, rewritten in place
# on a terminal; any other line (a compiler message) is printed on a line of its own.
show_build_progress() {
  local label=$1 line finished=0 steps=0 tty=0 open=1 end
  [ -t 1 ] && tty=1
  if [ $tty = 1 ]; then printf '%s' "$label"; else printf '%s ...' "$label"; fi
  while IFS= read -r line; do
    if [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
      finished=${BASH_REMATCH[1]}
      steps=${BASH_REMATCH[2]}
      if [ $tty = 1 ]; then printf '\r%s [%s/%s]\033[K' "$label" "$finished" "$steps"; fi
    elif [ "$line" != "ninja: no work to do." ]; then
      if [ $tty = 1 ]; then
        printf '\r\033[K%s\n' "$line"
      else
        [ $open = 1 ] && echo
        open=0
        echo "$line"
      fi
    fi
  done
  end="done, $steps steps"
  [ "$finished" = "$steps" ] || end="stopped after $finished of $steps steps"
  if [ $tty = 1 ]; then
    printf '\r%s: %s\033[K\n' "$label" "$end"
  elif [ $open = 1 ]; then
    echo " $end"
  else
    echo "$label: $end"
  fi
}

scripts/install-deps.sh demo
# Release, with neither the tests nor the benchmarks: their packages are the test set's.
quietly "configuring build/ (Release, without the tests)" \
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF -DORVANE_BENCH=OFF
if ! cmake --build build --target orvane-fetch 2>&1 |
  show_build_progress "demo: building build/orvane-fetch"; then
  echo "demo: the build failed" >&2
  exit 1
fi

python=/usr/bin/python3
quietly "making a throwaway CA and its certificates in $work/certs" \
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

echo "demo: starting the release server on a loopback port (a zip and a tar.gz release)"
coproc SERVER { exec "$python" tests/fixtures/release_server.py --host 127.0.0.1 \
  --cert "$work/certs/server.pem" --key "$work/certs/server.key" \
  --routes "$work/routes.json" --root "$work" 2>"$work/server.log"; }
server_pid=$SERVER_PID
read -r ready port <&"${SERVER[0]}"
[ "$ready" = READY ] || { echo "demo: the release server did not start" >&2; exit 1; }

out="$work/releases"
mkdir -p "$out"
# Echoes the command line exactly as it is run: the demo CA is trusted through SSL_CERT_FILE for
# this one process.
run() {
  local command=(build/orvane-fetch -os Linux -arch amd64 -hostname "127.0.0.1:$port" -output "$out"
    -verbose)
  echo "\$ SSL_CERT_FILE=$work/certs/ca.pem ${command[*]}"
  SSL_CERT_FILE="$work/certs/ca.pem" "${command[@]}"
}
echo
echo "== first run: both releases are new"
run
echo
echo "== second run: both releases are already there"
run
echo
echo "== the output directory"
(cd "$out" && find . -mindepth 1 | sort)
