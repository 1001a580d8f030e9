#!/usr/bin/env bash
# Signing as a publisher does it, with a throw-away CA and code-signing certificate
# made here by openssl: packaging/sign.sh signs setup.exe and archiver.exe from a
# PKCS#12 file whose password is in a file, and from a key and certificate;
# osslsigncode verifies each against the test CA; one byte changed after signing
# fails the verification; a password on the command line is refused.
#   test_sign.sh BUILD_DIR
set -uo pipefail
build=${1:?build directory}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
sign=$source_dir/packaging/sign.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
command -v osslsigncode >/dev/null || { echo "osslsigncode is missing (scripts/bootstrap.sh installs it)"; exit 1; }

# The CA, and a code-signing certificate it issued.
. "$source_dir/tests/package/test_ca.sh"
make_test_ca "$work" || { echo "openssl cannot make the test CA"; exit 1; }
cd "$work"

verifies() { osslsigncode verify -CAfile "$work/ca.crt" -in "$1" >"$work/verify.log" 2>&1; }

for exe in setup.exe archiver.exe; do
    [ -f "$build/$exe" ] || { fail "$build/$exe is not built"; continue; }
    cp "$build/$exe" "$work/$exe"
    "$sign" --pkcs12 signer.p12 --password-file password.txt --ca ca.crt --name "Varnel HTML Editor" \
        "$work/$exe" >"$work/sign.log" 2>&1 || { fail "signing $exe from PKCS#12"; cat "$work/sign.log"; continue; }
    verifies "$work/$exe" || { fail "$exe signed from PKCS#12 verifies against the test CA"; cat "$work/verify.log"; }
    grep -q 'Varnel Test Publisher' "$work/verify.log" || fail "the signature of $exe names the publisher"

    # Signed again from key and certificate: the old signature is replaced, not nested.
    "$sign" --key signer.key --cert signer.crt --ca ca.crt "$work/$exe" >"$work/sign.log" 2>&1 ||
        { fail "signing $exe from key and certificate"; cat "$work/sign.log"; }
    verifies "$work/$exe" || fail "$exe signed from key and certificate verifies"
    [ "$(grep -c 'Signer.s certificate:' "$work/verify.log")" -le 1 ] || fail "$exe carries one signature"

    # One byte of the program changed after signing.
    cp "$work/$exe" "$work/changed-$exe"
    python3 -c 'import sys; p=sys.argv[1]; b=bytearray(open(p,"rb").read()); b[len(b)//3]^=1; open(p,"wb").write(b)' \
        "$work/changed-$exe"
    verifies "$work/changed-$exe" && fail "$exe with one byte changed after signing still verifies"
done

cp "$build/setup.exe" "$work/plain.exe"
"$sign" --pkcs12 signer.p12 --pass pfx-heslo-2000 "$work/plain.exe" >/dev/null 2>&1 && fail "a password on the command line is taken"
"$sign" --pkcs12 signer.p12 --password-file password.txt --ca ca.crt "$work/plain.exe" >/dev/null 2>&1 || fail "signing plain.exe"
cp "$work/plain.exe" "$work/before.exe"
printf 'wrong\n' >"$work/wrong.txt"
"$sign" --pkcs12 signer.p12 --password-file "$work/wrong.txt" "$work/plain.exe" >/dev/null 2>&1 && fail "a wrong password signs"
cmp -s "$work/plain.exe" "$work/before.exe" || fail "a failed signing left the program changed"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "signed, verified against the test CA, and a changed byte caught"
