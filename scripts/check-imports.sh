#!/usr/bin/env bash
# Fails when a Windows executable imports a DLL it must not.
#
#   check-imports.sh BUILD_DIR           the programs we ship (setup.exe, archiver.exe and
#                                        the self-extracting stub) against the system-folder
#                                        list, every other executable against the wider one
#   check-imports.sh --shipped FILE...   the given files against the system-folder list
#
# The loader resolves static imports before the program's first line runs, looking in
# the program's own folder first for every DLL that Windows does not always take from
# the system folder. A program that a user starts from a downloads folder may
# therefore import only those (KnownDLLs and the DLLs they stand on); anything else it
# loads by full system path once the DLL search is restricted. Test programs never
# leave the build and may import more (the system's version library, for one).
set -euo pipefail

shipped_allowed='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|msvcrt|shlwapi|ntdll|imm32|ws2_32|rpcrt4|setupapi|psapi|imagehlp|normaliz|wldap32|combase|sechost|bcrypt)\.dll$'
test_allowed='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comctl32|comdlg32|version|msvcrt|ws2_32|shlwapi|uxtheme|imm32|winmm|rpcrt4|ntdll|bcrypt|api-ms-win-.*|ucrtbase)\.dll$'
shipped_names=(setup.exe archiver.exe sfx_stub.exe)

objdump=$(command -v x86_64-w64-mingw32-objdump || command -v i686-w64-mingw32-objdump) ||
    { echo "no MinGW objdump found"; exit 1; }
status=0

# check FILE ALLOWED KIND: prints each import outside the list.
check() {
    local exe=$1 allowed=$2 kind=$3 dll lower imports
    imports=$("$objdump" -p "$exe" | sed -n 's/^\s*DLL Name: //p') || { echo "$exe cannot be read"; status=1; return; }
    while read -r dll; do
        [ -n "$dll" ] || continue
        lower=$(tr 'A-Z' 'a-z' <<<"$dll")
        if ! [[ $lower =~ $allowed ]]; then
            echo "$exe imports $dll, which $kind"
            status=1
        fi
    done <<<"$imports"
}

shipped_kind="Windows may load from the program's own folder"

if [ "${1:-}" = --shipped ]; then
    shift
    (($#)) || { echo "no files given"; exit 1; }
    for exe in "$@"; do check "$exe" "$shipped_allowed" "$shipped_kind"; done
    [ $status -eq 0 ] && echo "$# shipped programs import system-folder DLLs only"
    exit $status
fi

dir=${1:?build directory}
dir=${dir%/}
for name in "${shipped_names[@]}"; do
    [ -f "$dir/$name" ] || { echo "$dir/$name is missing: a shipped program went unchecked"; status=1; }
done
count=0
while IFS= read -r -d '' exe; do
    count=$((count + 1))
    shipped=0
    for name in "${shipped_names[@]}"; do [ "$exe" = "$dir/$name" ] && shipped=1; done
    if ((shipped)); then
        check "$exe" "$shipped_allowed" "$shipped_kind"
    else
        check "$exe" "$test_allowed" "is not a system DLL"
    fi
done < <(find "$dir" -name '*.exe' -not -path '*/CMakeFiles/*' -print0)
[ "$count" -gt 0 ] || { echo "no executables found in $dir"; exit 1; }
[ $status -eq 0 ] && echo "$count executables checked: the shipped ones import system-folder DLLs only"
exit $status
