#!/usr/bin/env bash
# Checks the signing core against Debian's openssl tool, both ways, for every key kind, digest and
# padding: what sigtool signs openssl verifies, what openssl signs sigtool verifies, and a flipped bit
# is refused by both. Also compares the key type texts and SHA-1 fingerprints with openssl's view.
# Usage: interop.sh WORKDIR [EMULATOR] SIGTOOL      (prints a table; exit 1 on any disagreement)
set -uo pipefail

work=$1; shift
tool=("$@")
mkdir -p "$work/keys"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$work" || exit 2

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

. "$here/signing-keys.sh"
qm_make_signing_keys

# 25 KiB of data: several 10240-byte pieces and a short last one.
[ -s data.bin ] || head -c 25600 /dev/urandom >data.bin
printf 'x' | cat data.bin - >data-other.bin

run() { "${tool[@]}" "$@" >tool.out 2>tool.err; }

flip() { # copy of $1 with one bit of its 6th byte flipped, into $2
    cp "$1" "$2"
    local byte
    byte=$(od -An -tu1 -j5 -N1 "$1" | tr -d ' ')
    printf "$(printf '\\%03o' $((byte ^ 1)))" | dd of="$2" bs=1 seek=5 conv=notrunc status=none
}

echo "| key | digest | padding | ours -> openssl | openssl -> ours | tampered |"
echo "|---|---|---|---|---|---|"

check_pair() { # key digest padding
    local key=$1 digest=$2 padding=$3 sigopt=() dgst=() ours theirs tampered
    case $padding in
        X931) sigopt=(-sigopt rsa_padding_mode:x931) ;;
        PSS) sigopt=(-sigopt rsa_padding_mode:pss) ;;
    esac
    local lower=${digest,,}
    rm -f ours.sig theirs.sig bad.sig
    if [ "$digest" = - ]; then
        run sign "keys/$key.pem" - - data.bin ours.sig
        local rc=$?
        if [ $rc -eq 0 ] && openssl pkeyutl -verify -pubin -inkey "keys/$key.pub.pem" -rawin -in data.bin \
            -sigfile ours.sig >/dev/null 2>&1; then ours=yes; else ours=no; fi
        openssl pkeyutl -sign -inkey "keys/$key.pem" -rawin -in data.bin -out theirs.sig 2>/dev/null
    else
        dgst=(openssl dgst "-$lower" "${sigopt[@]}")
        run sign "keys/$key.pem" "$digest" "${padding:--}" data.bin ours.sig
        local rc=$?
        if [ $rc -eq 0 ] && "${dgst[@]}" -verify "keys/$key.pub.pem" -signature ours.sig data.bin \
            >/dev/null 2>&1; then ours=yes; else ours=no; fi
        "${dgst[@]}" -sign "keys/$key.pem" -out theirs.sig data.bin 2>/dev/null
    fi
    if [ -s theirs.sig ] && run verify "keys/$key.pub.pem" "$digest" "${padding:--}" data.bin theirs.sig; then
        theirs=yes
    else
        theirs=no
    fi
    tampered=n/a
    if [ -s theirs.sig ]; then
        flip theirs.sig bad.sig
        run verify "keys/$key.pub.pem" "$digest" "${padding:--}" data.bin bad.sig
        local bad=$?
        run verify "keys/$key.pub.pem" "$digest" "${padding:--}" data-other.bin theirs.sig
        local other=$?
        if [ $bad -eq 1 ] && [ $other -eq 1 ]; then tampered=refused; else tampered=ACCEPTED; fi
    fi
    echo "| $key | $digest | ${padding:--} | $ours | $theirs | $tampered |"

    if [ "$digest" = SHA224 ] && [ "$padding" = X931 ]; then
        # libcrypto has no X9.31 identifier for SHA-224: signing must fail, and say so.
        [ $rc -eq 3 ] || fail "$key $digest $padding: signing should fail (exit $rc)"
        return
    fi
    [ $ours = yes ] || fail "$key $digest $padding: openssl does not verify our signature"
    [ $theirs = yes ] || fail "$key $digest $padding: we do not verify openssl's signature"
    [ $tampered = refused ] || fail "$key $digest $padding: a tampered signature or message was accepted"
}

for digest in SHA1 SHA224 SHA256 SHA384 SHA512; do
    for padding in PKCS1 X931 PSS; do
        check_pair rsa2048 $digest $padding
    done
    for key in dsa2048 ecp256 ecp384 ecp521; do
        check_pair $key $digest ""
    done
done
check_pair ed25519 - ""
check_pair ed448 - ""

# Type texts and fingerprints, from what openssl prints of the same keys.
expected_type() {
    local text
    text=$(openssl pkey -in "keys/$1.pem" -noout -text 2>/dev/null)
    case $text in
        *"ASN1 OID: "*) echo "ECC, curve: $(sed -n 's/^ASN1 OID: //p' <<<"$text")" ;;
        ED25519*) echo "ED25519, 253 bits" ;;
        ED448*) echo "ED448, 456 bits" ;;
        *modulus:*) echo "RSA, $(sed -n 's/^Private-Key: (\([0-9]*\) bit.*/\1/p' <<<"$text") bits" ;;
        *) echo "DSA, $(sed -n 's/^Private-Key: (\([0-9]*\) bit.*/\1/p' <<<"$text") bits" ;;
    esac
}
echo
echo "| key | type text | SHA-1 fingerprint of the public key | agrees with openssl |"
echo "|---|---|---|---|"
for key in rsa2048 dsa2048 ecp256 ecp384 ecp521 ed25519 ed448; do
    want_type=$(expected_type $key)
    want_fp=$(openssl pkey -in "keys/$key.pem" -pubout -outform DER | openssl dgst -sha1 -c | sed 's/.*= //' | tr a-f A-F)
    for file in "$key.pem" "$key.pub.pem"; do
        run describe "keys/$file"
        got_type=$(sed -n 1p tool.out | tr -d '\r')
        got_fp=$(sed -n 2p tool.out | tr -d '\r')
        agree=yes
        [ "$got_type" = "$want_type" ] || { agree=no; fail "$file: type text '$got_type', openssl says '$want_type'"; }
        [ "$got_fp" = "$want_fp" ] || { agree=no; fail "$file: fingerprint $got_fp, openssl says $want_fp"; }
        echo "| $file | $got_type | $got_fp | $agree |"
    done
done

echo
[ $failures -eq 0 ] && echo "all cases agree" || echo "$failures disagreement(s)"
[ $failures -eq 0 ]
