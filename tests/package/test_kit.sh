#!/usr/bin/env bash
# The publisher's kit: built by CPack from the 32-bit build, the zip holds the two
# programs as 32-bit executables carrying the release's version, the sample install
# script in code page 1250 with CR LF line ends, the publisher's guide, and the
# SHA-256 digests of what it ships.
#   test_kit.sh BUILD_DIR VERSION
set -uo pipefail
build=${1:?build directory}
version=${2:?version}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
kit=$work/out/varnel-setup-kit-$version-win32.zip
[ -f "$kit" ] || { fail "no $(basename "$kit") in: $(ls "$work/out")"; exit 1; }

top=varnel-setup-kit-$version-win32
listing=$(cd "$work" && cmake -E tar tf "$kit" | sort)
expected=$(printf '%s\n' "$top/README.md" "$top/SHA256SUMS" "$top/archiver.exe" "$top/install.ini" "$top/setup.exe" \
  "$top/sfx_stub.exe" | sort)
[ "$(grep -v '/$' <<<"$listing")" = "$expected" ] || fail "the kit holds exactly the six files: $listing"
(cd "$work" && cmake -E tar xf "$kit") || fail "the zip unpacks"
kitdir=$work/$top
# The digests it records are those of what it ships, and of what the build made.
(cd "$kitdir" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS matches the kit's files"
for exe in setup.exe archiver.exe sfx_stub.exe; do
  cmp -s "$kitdir/$exe" "$build/$exe" || fail "the kit's $exe is the one the build made"
done

objdump=$(command -v i686-w64-mingw32-objdump || command -v objdump)
for exe in setup.exe archiver.exe; do
  grep -q 'file format pei-i386' <<<"$("$objdump" -f "$kitdir/$exe" 2>&1)" || fail "$exe is a 32-bit PE executable"
  # Version information: the string values (UTF-16) and the fixed file version.
  strings=$(strings -el "$kitdir/$exe")
  grep -A1 -x FileVersion <<<"$strings" | grep -qx "$version" || fail "$exe has FileVersion $version"
  grep -A1 -x ProductVersion <<<"$strings" | grep -qx "$version" || fail "$exe has ProductVersion $version"
done

script=$kitdir/install.ini
if [ -f "$script" ]; then
  [ "$(sed -n 3p "$script")" = $'$$$*$$$\r' ] || fail "line 3 of install.ini is the separator with CR LF"
  grep -qF "$(printf 'Instalace Varnel HTML Editoru')" "$script" || fail "install.ini has the window title"
  LC_ALL=C grep -qF "$(printf 'p\xf8\xedjemn\xfd')" "$script" || fail "install.ini is in code page 1250"
  [ "$(tail -c 9 "$script" | od -An -c | tr -d ' \n')" = '$$$*$$$\r\n' ] || fail "install.ini ends with the closing separator"
else
  fail "install.ini is in the kit"
fi

guide=$kitdir/README.md
for words in "--code-page 1250" '$$$*$$$' "--segment-size" "--key-file" "/VERYSILENT" "archiver test"; do
  grep -qF -- "$words" "$guide" || fail "the guide covers '$words'"
done

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "the kit $(basename "$kit") holds what a publisher needs"
