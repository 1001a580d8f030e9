# Sourced by tests that sign: make_test_ca DIR writes a throw-away CA (ca.crt), a
# code-signing certificate it issued (signer.key, signer.crt) and both in a PKCS#12
# file (signer.p12) whose password is in password.txt.
make_test_ca() {
    local dir=$1
    mkdir -p "$dir" || return 1
    (
        cd "$dir" || exit 1
        openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.crt -days 2 -subj "/CN=Varnel Test CA" \
            -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign || exit 1
        openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr -subj "/CN=Varnel Test Publisher" || exit 1
        printf 'extendedKeyUsage=codeSigning\nkeyUsage=critical,digitalSignature\nbasicConstraints=CA:FALSE\n' >ext.cnf
        openssl x509 -req -in signer.csr -CA ca.crt -CAkey ca.key -CAcreateserial -out signer.crt -days 1 \
            -extfile ext.cnf || exit 1
        printf 'pfx-heslo-2000\n' >password.txt
        chmod 600 password.txt signer.key ca.key
        openssl pkcs12 -export -inkey signer.key -in signer.crt -certfile ca.crt -out signer.p12 \
            -passout file:password.txt || exit 1
    ) >/dev/null 2>&1
}
