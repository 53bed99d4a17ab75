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
[ $# -eq 0 ] && exit 0
exec wine "$@"
