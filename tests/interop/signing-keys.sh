# The signing keys of the interop checks, made with Debian's openssl tool into ./keys as NAME.pem and
# NAME.pub.pem, and kept between runs (RSA and DSA generation is slow). Sourced, never run.
# Usage: qm_make_signing_keys [extra RSA key names...]

qm_genkey() {
    local name=$1; shift
    [ -s "keys/$name.pem" ] || openssl genpkey "$@" -out "keys/$name.pem" 2>/dev/null || return 1
    [ -s "keys/$name.pub.pem" ] || openssl pkey -in "keys/$name.pem" -pubout -out "keys/$name.pub.pem"
}

qm_make_signing_keys() {
    mkdir -p keys
    [ -s keys/dsa.params ] || openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:2048 \
        -out keys/dsa.params 2>/dev/null
    qm_genkey rsa2048 -algorithm RSA -pkeyopt rsa_keygen_bits:2048
    local extra
    for extra in "$@"; do
        qm_genkey "$extra" -algorithm RSA -pkeyopt rsa_keygen_bits:2048
    done
    qm_genkey dsa2048 -paramfile keys/dsa.params
    qm_genkey ecp256 -algorithm EC -pkeyopt ec_paramgen_curve:P-256
    qm_genkey ecp384 -algorithm EC -pkeyopt ec_paramgen_curve:P-384
    qm_genkey ecp521 -algorithm EC -pkeyopt ec_paramgen_curve:P-521
    qm_genkey ed25519 -algorithm ED25519
    qm_genkey ed448 -algorithm ED448
}
