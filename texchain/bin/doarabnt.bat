#!/bin/sh
# doarabnt.bat -- doarab.bat under the name the work-bench uses on Windows NT.
set -eu
here=$(dirname -- "$(readlink -f -- "$0" 2>/dev/null || printf '%s' "$0")")
exec "$here/doarab.bat" "$@"
