#!/usr/bin/env bash
# Fails when a Windows executable imports a DLL that is not part of Windows itself, i.e. when
# it would need a DLL shipped beside it.
#   check-windows-imports.sh PROGRAM.exe...
set -euo pipefail
allowed='^(kernel32|msvcrt|shell32|winhttp|crypt32|ws2_32|advapi32|user32|bcrypt|ntdll)\.dll$'
status=0
for exe in "$@"; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
  [ -n "$dlls" ] || { echo "$exe: no imports found" >&2; status=1; }
  for dll in $dlls; do
    if ! [[ $dll =~ $allowed ]]; then
      echo "$exe imports $dll, which is not a system DLL" >&2
      status=1
    fi
  done
  echo "$exe imports: $(echo $dlls)"
done
exit $status
