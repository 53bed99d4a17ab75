#!/usr/bin/env bash
# Runs a Windows program under wine in the given prefix, made on first use:
#   wine-run.sh PREFIX PROGRAM.exe [ARGS...]
# Without a program it only makes the prefix.
# A crash is a failure (no debugger, exit status of the crash), and the locale is UTF-8 so that
# arguments outside ASCII arrive intact.
set -euo pipefail
prefix=$1
shift
export WINEPREFIX=$prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winedbg.exe=d;winemenubuilder.exe=d;mscoree=d;mshtml=d"
export LC_ALL=C.UTF-8
if [ ! -f "$prefix/.ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/.ready" ]; then
      wineboot -i >/dev/null 2>&1 || true
      wineserver -w
      touch "$prefix/.ready"
    fi
  ) 9>"$prefix.lock"
fi
# The first wine process of a session starts the wine server and wine's background programs
# (services.exe and the like), which keep that process's standard output and error open for as
# long as the session lasts: a caller that reads them to their end would wait for every other
# wine program in the prefix. So a session is started here with nothing of the caller's open,
# and it stays 10 s after its last program, for the next one to join.
[ $# -eq 0 ] && exit 0
(
  flock 9
  # Neither gets the lock's descriptor: the session's programs would hold the lock with it.
  if wineserver -p10 </dev/null >/dev/null 2>&1 9>&-; then  # none was running: this one is new
    wineboot </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$prefix.lock"
exec wine "$@"
