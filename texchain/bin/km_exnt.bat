#!/bin/sh
# km_exnt.bat -- the composing script under the name the work-bench uses on
# Windows NT; the same as km_exec.bat (which also accepts the NT form ^&latex
# of a format argument).
set -eu
here=$(dirname -- "$(readlink -f -- "$0" 2>/dev/null || printf '%s' "$0")")
exec "$here/km_exec.bat" "$@"
