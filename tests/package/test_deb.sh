#!/usr/bin/env bash
# The Debian package of the archive tool: built by CPack from this build, it declares
# the libraries the program needs, installs into a fresh root with dpkg, and there
# gives the program, its man page and its bash completion.
#   test_deb.sh BUILD_DIR VERSION
set -uo pipefail
build=${1:?build directory}
version=${2:?version}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(find "$work/out" -maxdepth 1 -name "archiver_${version}_*.deb")
[ -n "$deb" ] || { fail "no archiver_${version}_ARCH.deb in: $(ls "$work/out")"; exit 1; }

depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 zlib1g; do
  [[ $depends == *"$library"* ]] || fail "Depends names $library: $depends"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is $version"

# A fresh root: an empty dpkg database and nothing else. The libraries are the host's,
# so their dependencies are declared above and not installed here.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
: >"$root/var/lib/dpkg/available"
dpkg --root="$root" --force-depends --force-not-root --force-bad-path --log=/dev/null -i "$deb" \
  >"$work/dpkg.log" 2>&1 || { fail "dpkg -i into a fresh root"; cat "$work/dpkg.log"; }
dpkg --root="$root" -s archiver 2>/dev/null | grep -q '^Status: install ok installed' || fail "dpkg lists archiver as installed"

tool=$root/usr/bin/archiver
[ -x "$tool" ] || fail "the program is /usr/bin/archiver: $(dpkg --root="$root" -L archiver)"
grep -qx "archiver (Varnel HTML Editor installer) $version" <<<"$("$tool" --version)" || fail "archiver --version: $("$tool" --version)"

page=$root/usr/share/man/man1/archiver.1.gz
if [ -f "$page" ]; then
  text=$(MANWIDTH=100 man -l "$page" 2>/dev/null || zcat "$page")
  for words in "archiver - pack, list, test and extract" "--code-page N" "archiver extract ARCHIVE -o DIR" "$version" \
    "executable bits are not kept" "--exclude PATTERN" EXAMPLES "EXIT STATUS" "bad usage" "archiver release FOLDER"; do
    grep -qF -- "$words" <<<"$text" || fail "the man page holds '$words'"
  done
else
  fail "the man page is /usr/share/man/man1/archiver.1.gz"
fi

completion=$root/usr/share/bash-completion/completions/archiver
[ -f "$completion" ] || fail "bash completion in /usr/share/bash-completion/completions"
copyright=$root/usr/share/doc/archiver/copyright
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" 2>/dev/null ||
  fail "the package has /usr/share/doc/archiver/copyright in the Debian format"
if [ -f /usr/share/bash-completion/bash_completion ] && [ -f "$completion" ]; then
  # completes LINE... : what bash offers for the last word of the line
  completes() {
    bash -c 'source /usr/share/bash-completion/bash_completion; source "$1"; shift
             COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
             _archiver "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"; printf "%s\n" "${COMPREPLY[@]}"' \
      _ "$completion" "$@"
  }
  grep -qx extract <<<"$(completes "$tool" e)" || fail "completes the command extract"
  grep -qx -- --segment-size <<<"$(completes "$tool" pack --seg)" || fail "completes pack's --segment-size"
  grep -qx 1250 <<<"$(completes "$tool" list --code-page 125)" || fail "completes code page 1250"
  # Options that take a number offer nothing, least of all file names.
  for option in --threads --block-size --level --segment-size; do
    [ -z "$(cd "$work" && completes "$tool" pack "$option" "")" ] || fail "completion offers something after $option"
  done
else
  echo "note: bash-completion is not installed; the completion is only checked to be there"
fi

if [ "$(id -u)" -eq 0 ]; then
  # What apt would do on a Debian system: every dependency resolves.
  apt-get install --simulate "$deb" >"$work/apt.log" 2>&1 || { fail "apt-get install --simulate"; cat "$work/apt.log"; }
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "the package $(basename "$deb") installs and works"
