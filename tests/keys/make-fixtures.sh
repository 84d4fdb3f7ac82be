#!/usr/bin/env bash
# Makes the key file fixtures with Debian's openssl tool and writes OUTDIR/expect.tsv, the table of
# what loading each file must give. Idempotent: a file that exists is kept (keys are generated once).
# Usage: make-fixtures.sh OUTDIR
#
# expect.tsv: one row per load, tab-separated, after a header line:
#   file (UTF-8, relative to OUTDIR)   passphrase   slots (public|private|both|none)   type text   SHA-1 fingerprint
# The passphrase column writes a backslash as \\ and every byte outside printable ASCII as \xHH;
# spaces are kept as they are. Type and fingerprint are "-" for rows whose slots are "none".
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: $0 OUTDIR" >&2; exit 2; }
mkdir -p "$1"
cd "$1"

# The passphrase of every encrypted fixture, unless a variant says otherwise.
PASS=quill-pass
# The passphrase variants: normalised form, blank-keeping form, "clé" in code page 1252 and in UTF-8.
SESAME='open sesame'
BLANKS='  open   sesame  '
CP1252_ESCAPED='cl\xE9'
UTF8_ESCAPED='cl\xC3\xA9'

die() { echo "make-fixtures: $*" >&2; exit 1; }

# fixture FILE COMMAND...: runs COMMAND with its standard output into FILE unless FILE exists; the
# output goes through a temporary file so that an interrupted run leaves no half-made fixture.
fixture() {
    local file=$1; shift
    [ -e "$file" ] && return 0
    if "$@" >"$file.part"; then
        mv "$file.part" "$file"
    else
        rm -f "$file.part"
        die "cannot make $file"
    fi
}

# --- Keys -----------------------------------------------------------------------------------------
# Signing kinds get the full set of forms; the others exist as public keys only.
SIGNING=(rsa2048 rsa4096 dsa2048 ecp256 ecp384 ecp521 ed25519 ed448)
PUBLIC_ONLY=(x25519 x448 dh2048)

fixture dsa2048.params openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:2048
keygen_args() {
    case $1 in
        rsa2048) echo -algorithm RSA -pkeyopt rsa_keygen_bits:2048 ;;
        rsa4096) echo -algorithm RSA -pkeyopt rsa_keygen_bits:4096 ;;
        dsa2048) echo -paramfile dsa2048.params ;;
        ecp256) echo -algorithm EC -pkeyopt ec_paramgen_curve:P-256 ;;
        ecp384) echo -algorithm EC -pkeyopt ec_paramgen_curve:P-384 ;;
        ecp521) echo -algorithm EC -pkeyopt ec_paramgen_curve:P-521 ;;
        ed25519) echo -algorithm ED25519 ;;
        ed448) echo -algorithm ED448 ;;
        x25519) echo -algorithm X25519 ;;
        x448) echo -algorithm X448 ;;
        dh2048) echo -algorithm DH -pkeyopt group:ffdhe2048 ;;
    esac
}
# The generated private key (PKCS#8 PEM, unencrypted) is kept under keygen/ for the public-only
# kinds, so that the fixture directory holds nothing but their public keys.
mkdir -p keygen
for k in "${SIGNING[@]}"; do
    # shellcheck disable=SC2046
    fixture "$k.key.pem" openssl genpkey $(keygen_args "$k")
done
for k in "${PUBLIC_ONLY[@]}"; do
    # shellcheck disable=SC2046
    fixture "keygen/$k.key.pem" openssl genpkey $(keygen_args "$k")
    fixture "$k.pub.pem" openssl pkey -in "keygen/$k.key.pem" -pubout
done

# Has a traditional (type-specific) private key form: RSA, DSA and EC only.
has_traditional() { case $1 in rsa* | dsa* | ec*) return 0 ;; *) return 1 ;; esac; }

# --- Every form of the signing kinds --------------------------------------------------------------
for k in "${SIGNING[@]}"; do
    key=$k.key.pem
    fixture "$k.pub.pem" openssl pkey -in "$key" -pubout
    fixture "$k.crt.pem" openssl req -x509 -new -key "$key" -subj "/CN=Quillmark test $k" -days 3650
    fixture "$k.crt.der" openssl x509 -in "$k.crt.pem" -outform DER
    # PKCS#8 PEM, encrypted with PBES2 (PBKDF2 and AES-256, or 3DES).
    fixture "$k.p8-aes.pem" openssl pkey -in "$key" -aes256 -passout "pass:$PASS"
    fixture "$k.p8-3des.pem" openssl pkey -in "$key" -des3 -passout "pass:$PASS"
    # PKCS#8 DER: plain, and encrypted.
    fixture "$k.p8.der" openssl pkcs8 -topk8 -nocrypt -in "$key" -outform DER
    fixture "$k.p8-aes.der" openssl pkcs8 -topk8 -in "$key" -outform DER -v2 aes-256-cbc -passout "pass:$PASS"
    fixture "$k.p8-3des.der" openssl pkcs8 -topk8 -in "$key" -outform DER -v2 des-ede3-cbc -passout "pass:$PASS"
    if has_traditional "$k"; then
        # Traditional PEM ("RSA PRIVATE KEY" and the like), plain and with the PEM header encryption.
        fixture "$k.trad.pem" openssl pkey -in "$key" -traditional
        fixture "$k.trad-aes.pem" openssl pkey -in "$key" -traditional -aes256 -passout "pass:$PASS"
        fixture "$k.trad-3des.pem" openssl pkey -in "$key" -traditional -des3 -passout "pass:$PASS"
        # openssl pkey writes DER in the traditional form for these kinds.
        fixture "$k.trad.der" openssl pkey -in "$key" -outform DER
    fi
    # PKCS#12: modern (openssl 3's defaults: PBES2 with PBKDF2 and AES-256), legacy (RC2-40 for the
    # certificate, 3DES for the key), empty password, key only, certificate only.
    p12=(openssl pkcs12 -export -inkey "$key" -in "$k.crt.pem" -name "$k")
    fixture "$k.p12" "${p12[@]}" -passout "pass:$PASS"
    fixture "$k.legacy.p12" "${p12[@]}" -legacy -passout "pass:$PASS"
    fixture "$k.nopass.p12" "${p12[@]}" -passout pass:
    fixture "$k.keyonly.p12" openssl pkcs12 -export -nocerts -inkey "$key" -passout "pass:$PASS"
    fixture "$k.certonly.p12" openssl pkcs12 -export -nokeys -in "$k.crt.pem" -passout "pass:$PASS"
    # A certificate followed by its private key in one PEM file.
    fixture "$k.crt-key.pem" cat "$k.crt.pem" "$key"
done

# The fixtures must be what their names say: traditional DER is not PKCS#8 (whose second element is
# the algorithm SEQUENCE), the legacy stores use RC2-40 and 3DES, the modern ones PBKDF2 and AES-256.
for k in "${SIGNING[@]}"; do
    if has_traditional "$k"; then
        openssl asn1parse -inform DER -in "$k.trad.der" | sed -n 3p | grep -q 'prim:' \
            || die "$k.trad.der is not in the traditional form"
    fi
    info=$(openssl pkcs12 -in "$k.legacy.p12" -info -noout -legacy -passin "pass:$PASS" 2>&1)
    if ! grep -q 'pbeWithSHA1And40BitRC2-CBC' <<<"$info" || ! grep -q 'pbeWithSHA1And3-KeyTripleDES-CBC' <<<"$info"; then
        die "$k.legacy.p12 is not a legacy store: $info"
    fi
    info=$(openssl pkcs12 -in "$k.p12" -info -noout -passin "pass:$PASS" 2>&1)
    if ! grep -q 'PBKDF2' <<<"$info" || ! grep -q 'AES-256-CBC' <<<"$info"; then
        die "$k.p12 is not a modern store: $info"
    fi
done

# --- Passphrase variants (EC P-256) ----------------------------------------------------------------
fixture sesame.p8.pem openssl pkey -in ecp256.key.pem -aes256 -passout "pass:$SESAME"
fixture blanks.p8.pem openssl pkey -in ecp256.key.pem -aes256 -passout "pass:$BLANKS"
fixture cp1252.pass printf "$CP1252_ESCAPED"
fixture cp1252.p8.pem openssl pkey -in ecp256.key.pem -aes256 -passout file:cp1252.pass
fixture cp1252.trad.pem openssl pkey -in ecp256.key.pem -traditional -aes256 -passout file:cp1252.pass
fixture cp1252.p12 openssl pkcs12 -export -inkey ecp256.key.pem -in ecp256.crt.pem -passout file:cp1252.pass

# --- Names with spaces and non-ASCII characters (written in UTF-8) ---------------------------------
fixture 'clé privée.pem' cat ecp256.p8-aes.pem
fixture 'clé publique.pem' cat ecp384.pub.pem
fixture 'certificat signé.der' cat ed25519.crt.der
fixture 'coffre à clés.p12' cat rsa2048.p12

# --- Bytes that a text-mode stream would change -----------------------------------------------------
# A DER certificate whose serial number holds 0x1A (end of file for a Windows text-mode stream) and
# CR LF (which text mode turns into LF), whatever the random bytes of the key and signature are.
fixture ctrlz.crt.der openssl req -x509 -new -key ecp256.key.pem -subj "/CN=Quillmark test ctrl-Z" \
    -set_serial 0x1A0D0A1A -days 3650 -outform DER
# PEM files with CR LF line ends.
for f in ecp256.pub.pem ecp256.crt.pem ecp256.trad-aes.pem; do
    fixture "crlf.$f" sed 's/$/\r/' "$f"
done

# --- Bad inputs -----------------------------------------------------------------------------------
fixture empty.pem true
fixture text.txt printf 'This is a text file, not a key.\r\nIt has two lines.\r\n'
fixture random.bin head -c 1024 /dev/urandom
# A PEM block cut in half (its first half of lines, no END line), for a private key and a certificate.
fixture cut.key.pem head -n "$(($(wc -l <rsa2048.key.pem) / 2))" rsa2048.key.pem
fixture cut.crt.pem head -n "$(($(wc -l <ecp256.crt.pem) / 2))" ecp256.crt.pem
# DER cut short: a traditional key, a PKCS#8 key, a certificate and a store.
for f in rsa2048.trad.der ecp384.p8.der ed448.crt.der ecp256.p12; do
    fixture "cut.$f" head -c "$(($(stat -c %s "$f") / 2))" "$f"
done
fixture garbage-64k.bin head -c 65536 /dev/urandom
# 100 MiB whose first bytes are no DER header, so that the DER readers give up at once whatever the
# random bytes are, while the PEM readers still scan it all for a BEGIN line.
fixture garbage-100m.bin bash -c 'printf "garbage\n"; head -c 104857592 /dev/urandom'
# 1 MiB that starts like a DER SEQUENCE spanning the whole file: every DER reader takes it in whole
# before it finds that the content is garbage.
fixture der-header-1m.bin bash -c 'printf "\x30\x83\x0f\xff\xfb"; head -c 1048571 /dev/urandom'
# The same at 100 MiB (sparse: zeros after the header). libcrypto 3.0's DER readers spend close to a
# minute on such a file, so files of that size are not offered to the readers at all.
fixture der-header-100m.bin bash -c 'printf "\x30\x84\x06\x3f\xff\xfa"'
[ "$(stat -c %s der-header-100m.bin)" -eq 104857600 ] || truncate -s 104857600 der-header-100m.bin
mkdir -p a-directory

# Well-formed structures that libcrypto cannot turn into a key, written from ASN.1 descriptions:
# a certificate whose public key is of an unknown algorithm (its signature is not checked by the
# readers), and a PKCS#8 structure of an unknown algorithm (the plain PKCS#8 reader takes it in, then
# cannot convert it).
cat >keygen/unknown-key.crt.cnf <<'CNF'
asn1=SEQUENCE:cert
[cert]
tbs=SEQUENCE:tbs
sigalg=SEQUENCE:sigalg
sig=FORMAT:HEX,BITSTRING:00
[tbs]
ver=EXPLICIT:0,INTEGER:2
serial=INTEGER:1
sigalg=SEQUENCE:sigalg
issuer=SEQUENCE:name
validity=SEQUENCE:validity
subject=SEQUENCE:name
spki=SEQUENCE:spki
[sigalg]
oid=OID:sha256WithRSAEncryption
null=NULL
[name]
rdn=SET:rdn
[rdn]
cn=SEQUENCE:cn
[cn]
oid=OID:commonName
val=UTF8:Quillmark unknown key
[validity]
from=UTCTIME:250101000000Z
to=UTCTIME:350101000000Z
[spki]
alg=SEQUENCE:unknown
key=FORMAT:HEX,BITSTRING:0102030405060708
[unknown]
oid=OID:1.3.6.1.4.1.55555.1.1
CNF
cat >keygen/unknown-alg.p8.cnf <<'CNF'
asn1=SEQUENCE:pkcs8
[pkcs8]
version=INTEGER:0
alg=SEQUENCE:unknown
key=FORMAT:HEX,OCTETSTRING:0102030405060708
[unknown]
oid=OID:1.3.6.1.4.1.55555.1.1
CNF
fixture unknown-key.crt.der openssl asn1parse -genconf keygen/unknown-key.crt.cnf -noout -out /dev/stdout
fixture unknown-key.crt.pem bash -c \
    'echo "-----BEGIN CERTIFICATE-----"; base64 -w 64 unknown-key.crt.der; echo "-----END CERTIFICATE-----"'
# The certificate ends the search: the private key after it is not read.
fixture unknown-key.crt-key.pem cat unknown-key.crt.pem ecp256.key.pem
fixture unknown-alg.p8.der openssl asn1parse -genconf keygen/unknown-alg.p8.cnf -noout -out /dev/stdout

# --- Expectations ---------------------------------------------------------------------------------
# The type text that the key holder must show, from what openssl prints of the public key.
type_text() { # kind public-key-file
    local text bits oid
    text=$(openssl pkey -pubin -in "$2" -noout -text)
    bits=$(sed -n 's/^.*Public-Key: (\([0-9]*\) bit).*$/\1/p' <<<"$text" | head -n 1)
    oid=$(sed -n 's/^ASN1 OID: //p' <<<"$text")
    case $1 in
        rsa*) grep -q '^Modulus:' <<<"$text" && echo "RSA, $bits bits" ;;
        dsa*) grep -q '^Q:' <<<"$text" && echo "DSA, $bits bits" ;;
        ec*) [ -n "$oid" ] && echo "ECC, curve: $oid" ;;
        dh*) grep -q '^DH Public-Key' <<<"$text" && echo "DH, $bits bits" ;;
        # openssl prints no size for these kinds: their sizes are libcrypto's fixed values.
        ed25519) grep -q '^ED25519 Public-Key' <<<"$text" && echo "ED25519, 253 bits" ;;
        ed448) grep -q '^ED448 Public-Key' <<<"$text" && echo "ED448, 456 bits" ;;
        x25519) grep -q '^X25519 Public-Key' <<<"$text" && echo "X25519, 253 bits" ;;
        x448) grep -q '^X448 Public-Key' <<<"$text" && echo "X448, 448 bits" ;;
    esac
}
# SHA-1 of the DER SubjectPublicKeyInfo, upper case with colons.
fingerprint() { # public-key-file
    openssl pkey -pubin -in "$1" -outform DER | openssl dgst -sha1 -c | sed 's/^.*= //' | tr a-f A-F
}

declare -A TYPE FP
for k in "${SIGNING[@]}" "${PUBLIC_ONLY[@]}"; do
    TYPE[$k]=$(type_text "$k" "$k.pub.pem") || true
    [ -n "${TYPE[$k]}" ] || die "no type text for $k"
    FP[$k]=$(fingerprint "$k.pub.pem")
    [ ${#FP[$k]} -eq 59 ] || die "no fingerprint for $k"
done

table=expect.tsv.part
printf 'file\tpassphrase\tslots\ttype\tfingerprint\n' >"$table"
row() { # file passphrase slots [kind]
    if [ "$3" = none ]; then
        printf '%s\t%s\t%s\t-\t-\n' "$1" "$2" "$3" >>"$table"
    else
        printf '%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "${TYPE[$4]}" "${FP[$4]}" >>"$table"
    fi
}
# An encrypted file opens with its passphrase only: a wrong one and none give nothing.
locked() { # file passphrase slots kind
    row "$1" "$2" "$3" "$4"
    row "$1" wrong none
    row "$1" '' none
}

for k in "${PUBLIC_ONLY[@]}"; do
    row "$k.pub.pem" '' public "$k"
done
for k in "${SIGNING[@]}"; do
    row "$k.pub.pem" '' public "$k"
    row "$k.crt.pem" '' public "$k"
    row "$k.crt.der" '' public "$k"
    row "$k.crt-key.pem" '' public "$k"
    row "$k.key.pem" '' private "$k"
    # A passphrase given for a plain key is not needed and does no harm.
    row "$k.key.pem" "$PASS" private "$k"
    locked "$k.p8-aes.pem" "$PASS" private "$k"
    locked "$k.p8-3des.pem" "$PASS" private "$k"
    row "$k.p8.der" '' private "$k"
    locked "$k.p8-aes.der" "$PASS" private "$k"
    locked "$k.p8-3des.der" "$PASS" private "$k"
    if has_traditional "$k"; then
        row "$k.trad.pem" '' private "$k"
        locked "$k.trad-aes.pem" "$PASS" private "$k"
        locked "$k.trad-3des.pem" "$PASS" private "$k"
        row "$k.trad.der" '' private "$k"
    fi
    locked "$k.p12" "$PASS" both "$k"
    locked "$k.legacy.p12" "$PASS" both "$k"
    locked "$k.keyonly.p12" "$PASS" private "$k"
    # PKCS12_parse gives a certificate only when it belongs to the store's key; a store without a
    # key has its certificate among the extra ones, which are not asked for: nothing loads.
    row "$k.certonly.p12" "$PASS" none
    # A store under the empty password opens whatever passphrase is given.
    row "$k.nopass.p12" '' both "$k"
    row "$k.nopass.p12" "$PASS" both "$k"
    row "$k.nopass.p12" wrong both "$k"
done

# Passphrases are handed to libcrypto as they are: blanks are not normalised here, and code page
# 1252 bytes are not UTF-8.
row sesame.p8.pem "$SESAME" private ecp256
row sesame.p8.pem "$BLANKS" none
row blanks.p8.pem "$BLANKS" private ecp256
row blanks.p8.pem "$SESAME" none
row blanks.p8.pem '' none
locked cp1252.p8.pem "$CP1252_ESCAPED" private ecp256
row cp1252.p8.pem "$UTF8_ESCAPED" none
locked cp1252.trad.pem "$CP1252_ESCAPED" private ecp256
row cp1252.trad.pem "$UTF8_ESCAPED" none
locked cp1252.p12 "$CP1252_ESCAPED" both ecp256

row ctrlz.crt.der '' public ecp256
row crlf.ecp256.pub.pem '' public ecp256
row crlf.ecp256.crt.pem '' public ecp256
locked crlf.ecp256.trad-aes.pem "$PASS" private ecp256

locked 'clé privée.pem' "$PASS" private ecp256
row 'clé publique.pem' '' public ecp384
row 'certificat signé.der' '' public ed25519
locked 'coffre à clés.p12' "$PASS" both rsa2048

for f in empty.pem text.txt random.bin cut.key.pem cut.crt.pem cut.rsa2048.trad.der cut.ecp384.p8.der \
    cut.ed448.crt.der cut.ecp256.p12 garbage-64k.bin garbage-100m.bin der-header-1m.bin der-header-100m.bin \
    unknown-key.crt.der unknown-key.crt.pem unknown-key.crt-key.pem unknown-alg.p8.der a-directory no-such-file.pem; do
    row "$f" '' none
done
row cut.ecp256.p12 "$PASS" none
row cut.key.pem "$PASS" none

mv "$table" expect.tsv
echo "fixtures in $(pwd): $(($(wc -l <expect.tsv) - 1)) expectations"
