#!/usr/bin/env bash
# Fails when a Windows executable of the build directory imports a DLL that is not
# part of Windows itself (a static build must not need libstdc++ or zlib DLLs).
set -euo pipefail
dir=${1:?build directory}
allowed='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comctl32|comdlg32|version|msvcrt|ws2_32|shlwapi|uxtheme|imm32|winmm|rpcrt4|ntdll|bcrypt|api-ms-win-.*|ucrtbase)\.dll$'
objdump=$(command -v x86_64-w64-mingw32-objdump || command -v i686-w64-mingw32-objdump)
status=0
count=0
while IFS= read -r -d '' exe; do
  count=$((count + 1))
  while read -r dll; do
    lower=$(echo "$dll" | tr 'A-Z' 'a-z')
    if ! [[ $lower =~ $allowed ]]; then
      echo "$exe imports $dll, which is not a system DLL"
      status=1
    fi
  done < <("$objdump" -p "$exe" | sed -n 's/^\s*DLL Name: //p')
done < <(find "$dir" -name '*.exe' -not -path '*/CMakeFiles/*' -print0)
[ "$count" -gt 0 ] || { echo "no executables found in $dir"; exit 1; }
echo "$count executables import system DLLs only"
exit $status
