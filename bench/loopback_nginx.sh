# shellcheck shell=bash
# Sourced by the benchmark scripts: a loopback HTTPS nginx over a scratch folder, and the
# archive makers they share. Needs $work (the scratch folder) and $python.

nginx_pid=

# The EXIT trap: stops nginx and removes $work, which KEEP=1 keeps.
cleanup() {
  [ -n "${KEEP:-}" ] && { echo "kept $work"; [ -n "$nginx_pid" ] && kill "$nginx_pid"; return; }
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
}

# Makes the throwaway CA and server certificate in $work/certs, serves $work/www on a free
# loopback port over TLS and waits until it answers. Sets nginx_pid, port and base; the caller
# kills nginx_pid when done.
start_loopback_nginx() {
  chmod 755 "$work"  # nginx workers may run as another user
  "$python" tests/fixtures/make_certs.py "$work/certs" >/dev/null
  mkdir -p "$work/www" "$work/tmp"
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
  nginx -c "$work/nginx.conf" -p "$work" &
  nginx_pid=$!
  for _ in $(seq 50); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done
  base="https://127.0.0.1:$port"
}

# $work/www/NAME.zip: one deflated entry NAME/data.bin of MIB MiB of text-like data with some
# random bytes (deflate gets it to about a third).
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

# The release configuration at $work/www/downloads: one series whose linux_x86_64 link is
# $base/ARCHIVE.
serve_conf() { # ARCHIVE
  printf '{"1.0": {"version": "1.0", "downloads": {"linux_x86_64": "%s/%s"}}}' "$base" "$1" \
    >"$work/www/downloads"
}
