#!/usr/bin/env bash
# Fails unless a Windows executable embeds an application manifest, resource type 24
# (RT_MANIFEST) with the id 1, that declares the program long-path aware.
#   check-windows-manifest.sh PROGRAM.exe
set -euo pipefail
exe=$1
objdump=x86_64-w64-mingw32-objdump
# The resource directory: a type entry 24, and below it, past its name table's head, the id 1.
directory=$("$objdump" -p "$exe")
if ! grep -A2 'Entry: ID: 0x000018,' <<<"$directory" | grep -q 'Entry: ID: 0x000001,'; then
  echo "$exe: no application manifest among its resources" >&2
  exit 1
fi
# The resource section's bytes, taken back from the hex columns of objdump's dump: after the
# address, 16 bytes as 4 groups of 8 hex digits (blanks past the end), then the text column.
manifest=$("$objdump" -s -j .rsrc "$exe" |
  perl -ne 'next unless /^ ([0-9a-f]+) /; $h = substr($_, length($1) + 2, 36);
            $h =~ s/ //g; print pack("H*", $h)' | tr -d '\0')
if ! grep -q '<ws2:longPathAware>true</ws2:longPathAware>' <<<"$manifest"; then
  echo "$exe: its manifest does not declare longPathAware" >&2
  exit 1
fi
echo "$exe: manifest declares longPathAware"
