#!/usr/bin/env bash
# Makes the key fixtures and the drop files, then runs the drop test program on them under the
# emulator. Both folders are handed over as paths relative to the working directory.
# Usage: run-drop-tests.sh KEY_FIXTURE_DIR DROP_FILE_DIR [EMULATOR] PROGRAM
set -uo pipefail

here=$(dirname "$0")
keys=$1
files=$2
shift 2
"$here/../keys/make-fixtures.sh" "$keys" >/dev/null || exit 1
"$here/make-drop-files.sh" "$files" "$keys" || exit 1
exec "$@" "$keys" "$files" </dev/null
