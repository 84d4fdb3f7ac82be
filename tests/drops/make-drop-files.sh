#!/usr/bin/env bash
# Makes the files that the drop tests drop on the message and signature fields, and the key copies
# they need in folders of their own (a folder with spaces and accents, a folder mapped as a drive).
# Usage: make-drop-files.sh OUTDIR KEY_FIXTURE_DIR      (KEY_FIXTURE_DIR made by tests/keys/make-fixtures.sh)
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: $0 OUTDIR KEY_FIXTURE_DIR" >&2; exit 2; }
out=$1
keys=$(cd "$2" && pwd)
mkdir -p "$out"
cd "$out"

# lines FILE BYTES: lines of 64 characters and CRLF, cut to the byte count asked for.
lines() {
    local line=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/
    awk -v n=$(($2 / 66 + 1)) -v line="$line" 'BEGIN { for (i = 0; i < n; i++) printf "%s\r\n", line }' >"$1"
    truncate -s "$2" "$1"
}
# base64_text FILE BYTES: one line of Base64 text.
base64_text() {
    local text
    text=$(seq 1 "$2" | base64 -w 0)
    printf '%s' "${text:0:$2}" >"$1"
}

# Texts in code page 1252 ("\xE9" is é), as the program's controls hold them.
printf 'Message to sign\r\nsecond line: caf\xE9 cr\xE8me\r\n' >message.txt
printf 'A message in a folder with spaces and accents: \xE0 bient\xF4t.\r\n' >message-accents.txt
printf 'text before the NUL\0text after the NUL\r\n' >nul-inside.bin
: >empty.txt
# Signature texts: shorter and longer than 256 bytes (Base64, one line).
base64_text signature-short.txt 88
base64_text signature-long.txt 700
# The size limit of a field: 65534 bytes still fit (with the NUL), 65535 do not.
lines largest.txt 65534
lines too-large.txt 65535
rm -f missing.txt

# A folder and files whose names have spaces and accents (UTF-8 here, code page 1252 under Windows).
mkdir -p 'dossier à clés'
cp "$keys/ecp384.pub.pem" 'dossier à clés/clé publique.pem'
cp message-accents.txt 'dossier à clés/message à signer.txt'

# What a drive letter mapped onto drive-root shows at its root.
mkdir -p drive-root
cp "$keys/ed25519.pub.pem" drive-root/root-key.pem

if [ "$(stat -c %s largest.txt)" -ne 65534 ] || [ "$(stat -c %s too-large.txt)" -ne 65535 ] \
    || [ "$(stat -c %s signature-long.txt)" -ne 700 ]; then
    echo "make-drop-files: a file has the wrong size" >&2
    exit 1
fi
