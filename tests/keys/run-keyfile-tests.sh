#!/usr/bin/env bash
# Makes the key file fixtures, then runs the key file test program on them, natively or under an
# emulator. The fixture folder is handed over as a relative path, so that it means the same to a
# program under Wine (which maps the working directory) as to a native one.
# Usage: run-keyfile-tests.sh FIXTURE_DIR [EMULATOR] PROGRAM      (FIXTURE_DIR relative to the working directory)
set -uo pipefail

dir=$1; shift
"$(dirname "$0")/make-fixtures.sh" "$dir" || exit 1
exec "$@" "$dir" </dev/null
