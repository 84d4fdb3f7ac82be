# Shared settings for the project's scripts: cache folders, the Wine prefix and the tool names.
# Sourced, never run.

QM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QM_CACHE=${QUILLMARK_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quillmark}
QM_BUILD=${QUILLMARK_BUILD:-$QM_ROOT/build}
QM_CROSS_PREFIX=x86_64-w64-mingw32-

export WINEPREFIX=${QUILLMARK_WINEPREFIX:-$QM_CACHE/wineprefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

# Runs a command as root, through sudo when we are not root already.
qm_as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

qm_say() { printf '== %s\n' "$*" >&2; }

# The newest complete cross-built libcrypto in the cache, or nothing.
qm_libcrypto_dir() {
    local d
    d=$(ls -d "$QM_CACHE"/libcrypto-mingw64-*/.complete 2>/dev/null | sort -V | tail -n 1)
    [ -n "$d" ] && dirname "$d"
    return 0
}
