#!/usr/bin/env bash
# Drives sign_verify_tests: makes keys, messages and openssl's signatures in a work folder, runs the
# Windows program (which signs and verifies through the real main dialog), then checks with Debian's
# openssl tool every signature the program made, and prints the interop table.
# Usage: run-signing-tests.sh WORKDIR [EMULATOR] PROGRAM [doctest options]
#   QM_SIGNING_BIG=0 leaves out the 3 GiB and 4 GiB File-mode cases.
set -uo pipefail

mkdir -p "$1" && work=$(cd "$1" && pwd) || exit 2
shift
program=()
while [ $# -gt 0 ] && [[ $1 != -* ]]; do
    # Paths given relative to where we were called still work after the cd below.
    if [ -e "$1" ]; then program+=("$(realpath "$1")"); else program+=("$1"); fi
    shift
done
options=("$@")
mkdir -p "$work"/{keys,theirs,ours,sizes,big}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$work" || exit 2
start=$SECONDS

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# --- Keys (kept between runs: RSA and DSA generation is slow) ----------------------------------------
. "$here/../interop/signing-keys.sh"
qm_make_signing_keys rsa2048b

# --- The message: text as an edit control gives it back (CR LF lines, code page 1252 letters), ------
# 27 KiB, so that File mode reads it in several 10240-byte pieces and a short last one.
if [ ! -s msg.bin ]; then
    for i in $(seq 1 300); do
        printf 'Line %03d: the quick brown fox jumps over the lazy dog; caf\xe9, na\xefve, \x80 5, \xdcber.\r\n' "$i"
    done >msg.bin
fi

b64() { base64 -w0 "$1"; }
hex() { basenc --base16 -w0 "$1"; }

# --- The interop cases: one line each, with the list indexes the dialog uses -------------------------
digest_index() { case $1 in SHA1) echo 0 ;; SHA224) echo 1 ;; SHA256) echo 2 ;; SHA384) echo 3 ;; SHA512) echo 4 ;; *) echo -1 ;; esac; }
padding_index() { case $1 in PKCS1) echo 0 ;; X931) echo 1 ;; PSS) echo 2 ;; *) echo -1 ;; esac; }

: >cases.tsv
add_case() { # key digest padding
    local key=$1 digest=$2 padding=$3 name sigopt=() expect=ok
    name=$key
    [ "$digest" = - ] || name+=_$digest
    [ "$padding" = - ] || name+=_$padding
    case $padding in
        X931) sigopt=(-sigopt rsa_padding_mode:x931) ;;
        PSS) sigopt=(-sigopt rsa_padding_mode:pss) ;;
    esac
    # libcrypto has no X9.31 identifier for SHA-224: both sides must refuse to sign.
    [ "$digest" = SHA224 ] && [ "$padding" = X931 ] && expect=fail
    rm -f "theirs/$name".*
    if [ "$digest" = - ]; then
        openssl pkeyutl -sign -inkey "keys/$key.pem" -rawin -in msg.bin -out "theirs/$name.sig" 2>/dev/null
    else
        openssl dgst "-${digest,,}" "${sigopt[@]}" -sign "keys/$key.pem" -out "theirs/$name.sig" msg.bin 2>/dev/null
    fi
    if [ -s "theirs/$name.sig" ]; then
        b64 "theirs/$name.sig" >"theirs/$name.b64"
        hex "theirs/$name.sig" >"theirs/$name.hex"
        [ $expect = ok ] || fail "$name: openssl signed where it should refuse"
    else
        rm -f "theirs/$name.sig"
        [ $expect = fail ] || fail "$name: openssl could not sign"
    fi
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$key" "$(digest_index "$digest")" \
        "$(padding_index "$padding")" "$expect" "$digest" "$padding" >>cases.tsv
}
for digest in SHA1 SHA224 SHA256 SHA384 SHA512; do
    for padding in PKCS1 X931 PSS; do add_case rsa2048 $digest $padding; done
    for key in dsa2048 ecp256 ecp384 ecp521; do add_case $key $digest -; done
done
add_case ed25519 - -
add_case ed448 - -

# --- File mode at the chunk edges: random files with openssl's RSA PKCS#1 (deterministic) and -------
# ECDSA signatures.
for size in 0 10240 10241 30720; do
    [ -f "sizes/$size.bin" ] || head -c $size /dev/urandom >"sizes/$size.bin"
    openssl dgst -sha256 -sign keys/rsa2048.pem -out "sizes/$size.rsa.sig" "sizes/$size.bin"
    hex "sizes/$size.rsa.sig" >"sizes/$size.rsa.hex"
    openssl dgst -sha384 -sign keys/ecp384.pem -out "sizes/$size.ec.sig" "sizes/$size.bin"
    b64 "sizes/$size.ec.sig" >"sizes/$size.ec.b64"
done

# --- Files of 3 GiB and of more than 4 GiB, sparse (they read as zeros and take no disk). The --------
# expected signature is openssl's RSA PKCS#1 SHA-256 signature over the SHA-256 of that many zero
# bytes, hashed from /dev/zero (once; the digest is kept).
rm -f big/*.bin big/*.hex
big_sizes=()
if [ "${QM_SIGNING_BIG:-1}" != 0 ]; then
    for size in 3221225472 4294977537; do
        truncate -s $size "big/$size.bin" 2>/dev/null || { rm -f "big/$size.bin"; continue; }
        if [ "$(du -k "big/$size.bin" | cut -f1)" -gt 1024 ]; then
            echo "note: no sparse files here; the $size-byte case is left out"
            rm -f "big/$size.bin"
            continue
        fi
        [ -s "big/$size.sha256" ] || head -c $size /dev/zero | openssl dgst -sha256 -binary >"big/$size.sha256"
        openssl pkeyutl -sign -inkey keys/rsa2048.pem -pkeyopt digest:sha256 -in "big/$size.sha256" \
            -out "big/$size.sig"
        hex "big/$size.sig" >"big/$size.hex"
        big_sizes+=("$size")
    done
fi
trap 'rm -f "$work"/big/*.bin' EXIT

echo "== inputs ready after $((SECONDS - start)) s"
rm -f ours/* results.tsv
program_start=$SECONDS
"${program[@]}" . "${options[@]}" </dev/null
program_rc=$?
rm -f big/*.bin
echo "== sign_verify_tests: exit $program_rc after $((SECONDS - program_start)) s"
[ $program_rc -eq 0 ] || fail "sign_verify_tests failed"

# --- Our signatures through openssl -----------------------------------------------------------------
# results.tsv: name, mode, encoding, what Sign gave ("ok" or the box), what Verify said of openssl's
# signature, what the other mode said of ours.
decode() { # text file, encoding -> raw signature on stdout
    if [ "$2" = B64 ]; then base64 -d "$1"; else tr -d '\r\n' <"$1" | basenc -d --base16; fi
}
openssl_verifies() { # key digest padding raw-signature
    local key=$1 digest=$2 padding=$3 sig=$4 sigopt=()
    case $padding in
        X931) sigopt=(-sigopt rsa_padding_mode:x931) ;;
        PSS) sigopt=(-sigopt rsa_padding_mode:pss) ;;
    esac
    if [ "$digest" = - ]; then
        openssl pkeyutl -verify -pubin -inkey "keys/$key.pub.pem" -rawin -in msg.bin -sigfile "$sig" >/dev/null 2>&1
    else
        openssl dgst "-${digest,,}" "${sigopt[@]}" -verify "keys/$key.pub.pem" -signature "$sig" msg.bin >/dev/null 2>&1
    fi
}

if [ ! -f results.tsv ] && [ ${#options[@]} -gt 0 ]; then
    echo "== the interop case was not among those chosen: no openssl checks"
    [ $failures -eq 0 ]
    exit
fi

declare -A cell case_key case_digest case_padding case_expect
while IFS=$'\t' read -r name key _ _ expect digest padding; do
    case_key[$name]=$key case_digest[$name]=$digest case_padding[$name]=$padding case_expect[$name]=$expect
done <cases.tsv
if [ -f results.tsv ]; then
    while IFS=$'\t' read -r name mode enc signed theirs cross; do
        key=${case_key[$name]} digest=${case_digest[$name]} padding=${case_padding[$name]} expect=${case_expect[$name]}
        if [ "$expect" = fail ]; then
            [ "$signed" = "Signature failed !" ] || fail "$name $mode $enc: Sign gave '$signed', expected 'Signature failed !'"
            cell[$name/$mode/$enc]="refused/refused/-"
            continue
        fi
        ours=no
        if [ "$signed" = ok ] && decode "ours/$name.$mode.$enc.txt" "$enc" >ours.sig 2>/dev/null && [ -s ours.sig ] &&
            openssl_verifies "$key" "$digest" "$padding" ours.sig; then
            ours=yes
            # PKCS#1 v1.5 and EdDSA are deterministic: the very bytes openssl made.
            if [ "$padding" = PKCS1 ] || [ "$key" = ed25519 ] || [ "$key" = ed448 ]; then
                cmp -s ours.sig "theirs/$name.sig" && ours="yes (=)" || { ours="no (bytes differ)"; }
            fi
        fi
        [[ $ours == yes* ]] || fail "$name $mode $enc: openssl does not verify our signature ($signed)"
        [ "$theirs" = yes ] || fail "$name $mode $enc: we do not verify openssl's signature ($theirs)"
        [ "$cross" = yes ] || [ "$cross" = - ] || fail "$name $mode $enc: the other mode does not verify ours ($cross)"
        cell[$name/$mode/$enc]="$ours/$theirs/$cross"
    done <results.tsv
else
    fail "no results.tsv from sign_verify_tests"
fi

echo
echo "Interop through the main dialog: each cell is 'openssl verifies ours / we verify openssl's / the other"
echo "mode verifies ours' (File mode checks our Data-mode B64 signature, Data mode our File-mode HEX one);"
echo "(=) marks a signature byte-equal to openssl's (the deterministic schemes)."
echo
echo "| key | digest | padding | mode | B64 | HEX |"
echo "|---|---|---|---|---|---|"
while IFS=$'\t' read -r name key _ _ _ digest padding; do
    for mode in Data File; do
        [ -n "${cell[$name/$mode/B64]:-}${cell[$name/$mode/HEX]:-}" ] || continue
        echo "| $key | $digest | $padding | $mode | ${cell[$name/$mode/B64]:-missing} | ${cell[$name/$mode/HEX]:-missing} |"
    done
    [ -n "${cell[$name/Data/B64]:-}" ] && [ -n "${cell[$name/Data/HEX]:-}" ] || fail "$name: a Data-mode result is missing"
    if [ "$digest" != - ]; then
        [ -n "${cell[$name/File/B64]:-}" ] && [ -n "${cell[$name/File/HEX]:-}" ] || fail "$name: a File-mode result is missing"
    fi
done <cases.tsv

echo
echo "== total $((SECONDS - start)) s"
[ $failures -eq 0 ] && echo "signing: all checks passed" || echo "signing: $failures failure(s)"
[ $failures -eq 0 ]
