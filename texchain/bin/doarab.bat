#!/bin/sh
# doarab.bat -- composes a document with Arabic passages.
#
# Usage: doarab.bat [FORMAT] WORK NAME
#   FORMAT  &plain or &latex (none: plain TeX);
#   WORK    the work file's base name, the front-end's "xxxxxxx";
#   NAME    the document's base name.
# Filters NAME.tex through tavrelin into WORK.tex, composes WORK.tex with the
# format (the letters of KOLMEX_LETTERS, set by km_exec.bat, choose the
# language and TeX or TeX--XeT; Babel and TeX when unset), with the suite's
# kolmexar.tex read first so that \arab, \arabpar, \latin, \kesh, \beginL and
# \endL are defined when the document does not define them, and renames
# WORK.dvi and WORK.log to NAME.dvi and NAME.log. NAME.tex is only read.
set -eu
. "$(dirname -- "$(readlink -f -- "$0" 2>/dev/null || printf '%s' "$0")")/kmlib.sh"
km_init "$0"

letters=${KOLMEX_LETTERS:-bt}
case $letters in
    [bf][tx]) ;;
    *) km_die "KOLMEX_LETTERS must be two letters, b or f then t or x, not $letters" ;;
esac
language=${letters%?}
xet=0
[ "${letters#?}" = x ] && xet=1

format=
case ${1:-} in
    '&'* | '^&'*) format=$1; shift ;;
esac
[ "$#" -ge 2 ] || km_die "usage: $km_prog [FORMAT] WORK NAME"
work=$1
case $work in
    *[!A-Za-z0-9_]* | '') km_die "the work file's name must be letters and digits (like xxxxxxx), not $work" ;;
esac
name=$(km_base_name "$2") || exit 1
shift 2
km_ignore_extra "$@"

# Filtering into WORK.tex would overwrite the document itself.
[ "$name" != "$work" ] ||
    km_die "the document $name.tex has the work file's name; rename the document"
[ -f "./$name.tex" ] || km_die "no document $name.tex in $(pwd)"
tavrelin=$(km_need_program tavrelin) || exit 1

# Results of an earlier run must not pass for this run's.
rm -f -- "./$work.dvi" "./$work.log"

km_show "$tavrelin" '<' "$name.tex" '>' "$work.tex"
status=0
"$tavrelin" < "./$name.tex" > "./$work.tex" || status=$?
[ "$status" -eq 0 ] ||
    km_die "tavrelin failed (status $status); $work.tex holds what it wrote, nothing was composed"

status=0
km_compose "$language" "$xet" "$format" "$work" kolmexar.tex || status=$?

for ext in dvi log; do
    if [ -f "./$work.$ext" ]; then
        km_show mv "$work.$ext" "$name.$ext"
        mv -f -- "./$work.$ext" "./$name.$ext"
    fi
done
exit "$status"
