#!/usr/bin/env bash
# Signs Windows programs with Authenticode through osslsigncode, in place, with the
# publisher's certificate, then verifies each signature and prints what was signed:
#
#   packaging/sign.sh --pkcs12 publisher.p12 --password-file pass.txt FILE.exe...
#   packaging/sign.sh --key publisher.key --cert publisher.crt [--password-file F] FILE.exe...
#
#   --timestamp URL   a time-stamping authority (RFC 3161): the signature then stays
#                     valid after the certificate expires
#   --ca FILE         verify against these root certificates (default: the system's)
#   --name TEXT       the program's name shown by Windows in its prompts
#   --url URL         the publisher's address shown there
#
# The password is read from a file, never from the command line: another user can
# read command lines in the process list. The key never leaves osslsigncode.
set -euo pipefail

usage() { sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
pkcs12="" key="" cert="" password_file="" timestamp="" ca="" name="" url=""
files=()
while (($#)); do
    case $1 in
        --pkcs12) pkcs12=${2:?}; shift 2 ;;
        --key) key=${2:?}; shift 2 ;;
        --cert) cert=${2:?}; shift 2 ;;
        --password-file) password_file=${2:?}; shift 2 ;;
        --timestamp) timestamp=${2:?}; shift 2 ;;
        --ca) ca=${2:?}; shift 2 ;;
        --name) name=${2:?}; shift 2 ;;
        --url) url=${2:?}; shift 2 ;;
        --pass | --password) echo "sign.sh: give the password in a file (--password-file), never on the command line" >&2; exit 2 ;;
        -h | --help) usage ;;
        --) shift; files+=("$@"); break ;;
        -*) echo "sign.sh: unknown option $1" >&2; usage ;;
        *) files+=("$1"); shift ;;
    esac
done
((${#files[@]})) || usage
command -v osslsigncode >/dev/null || { echo "sign.sh: osslsigncode is missing (apt-get install osslsigncode)" >&2; exit 1; }

credentials=()
if [ -n "$pkcs12" ]; then
    [ -z "$key$cert" ] || { echo "sign.sh: give --pkcs12 or --key with --cert, not both" >&2; exit 2; }
    credentials=(-pkcs12 "$pkcs12")
elif [ -n "$key" ] && [ -n "$cert" ]; then
    credentials=(-certs "$cert" -key "$key")
else
    echo "sign.sh: give the certificate: --pkcs12 FILE, or --key FILE and --cert FILE" >&2
    exit 2
fi
if [ -n "$password_file" ]; then
    [ -r "$password_file" ] || { echo "sign.sh: cannot read $password_file" >&2; exit 1; }
    credentials+=(-readpass "$password_file")
fi
extra=(-h sha256)
[ -n "$name" ] && extra+=(-n "$name")
[ -n "$url" ] && extra+=(-i "$url")
[ -n "$timestamp" ] && extra+=(-ts "$timestamp")
verify=()
[ -n "$ca" ] && verify=(-CAfile "$ca")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for file in "${files[@]}"; do
    [ -f "$file" ] || { echo "sign.sh: no file $file" >&2; exit 1; }
    # A signature already there is replaced, not nested.
    osslsigncode remove-signature -in "$file" -out "$work/unsigned" >/dev/null 2>&1 || cp "$file" "$work/unsigned"
    if ! osslsigncode sign "${credentials[@]}" "${extra[@]}" -in "$work/unsigned" -out "$work/signed" >"$work/log" 2>&1; then
        cat "$work/log" >&2
        echo "sign.sh: signing $file failed" >&2
        exit 1
    fi
    if ! osslsigncode verify "${verify[@]}" -in "$work/signed" >"$work/log" 2>&1; then
        cat "$work/log" >&2
        echo "sign.sh: the signature of $file does not verify" >&2
        exit 1
    fi
    # Into place in one step: the program is never half written.
    cp "$work/signed" "$file.signing"
    chmod --reference="$file" "$file.signing" 2>/dev/null || true
    mv "$file.signing" "$file"
    rm -f "$work/unsigned" "$work/signed"
    echo "signed $(sha256sum "$file")"
done
