#!/bin/sh
# doarab.bat -- composes a document with Arabic passages.
#
# Usage: doarab.bat [FORMAT] WORK NAME
#   FORMAT  &plain or &latex (none: plain TeX);
#   WORK    the work file's base name, the front-end's "xxxxxxx";
#   NAME    the document's base name.
# Filters NAME.tex through tavrelin into WORK.tex and builds the filtered
# text completely (TeX as often as needed, BibTeX, MakeIndex, then the PDF
# file: see kmbuild.sh) under the document's own job name NAME, so that it
# writes and reads NAME.aux, NAME.bbl, NAME.ind, NAME.dvi, NAME.log and
# NAME.pdf as km_exec.bat does for NAME.tex itself. The format and the
# letters of KOLMEX_LETTERS (set by km_exec.bat: the language, TeX or
# TeX--XeT; Babel and TeX when unset) are those of km_exec.bat; the suite's
# kolmexar.tex is read first so that \arab, \arabpar, \latin, \kesh, \beginL
# and \endL are defined when the document does not define them. NAME.tex is
# only read; WORK.tex stays as the filter's output, and no other WORK.* file
# is left.
# A document in UTF-8 that holds characters beyond ASCII is filtered with
# tavrelin -utf8; any other document (ASCII, Latin-1) in tavrelin's byte
# mode. The filtered text goes into a new file renamed over WORK.tex: a
# link there is replaced, never followed.
# A WORK.tex that is neither a regular file nor a link (a directory, a
# FIFO, a device) is refused.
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
shift
km_refuse_extra "$@"
name=$(km_base_name "$1") || exit 1

# Filtering into WORK.tex would overwrite the document itself.
[ "$name" != "$work" ] ||
    km_die "the document $name.tex has the work file's name; rename the document"
[ -f "./$name.tex" ] || km_die "no document $name.tex in $(pwd)"
# The document reached through the work file's name (a link to it, or a
# second name of the same file) would lose its text to the filtered one;
# only a link planted as the work file may lead to the document, since the
# new work file replaces that link and leaves the document alone.
same_file() {
    [ -e "$1" ] && [ -e "$2" ] &&
        [ "$(stat -L -c '%d:%i' -- "$1")" = "$(stat -L -c '%d:%i' -- "$2")" ]
}
if same_file "./$name.tex" "./$work.tex" && { [ ! -L "./$work.tex" ] || [ -L "./$name.tex" ]; }; then
    km_die "the document $name.tex is the work file $work.tex under another name; rename the document"
fi
if [ ! -L "./$work.tex" ] && [ -e "./$work.tex" ] && [ ! -f "./$work.tex" ]; then
    km_die "$work.tex is not a regular file (a directory, a FIFO or a device); the filtered text goes there: remove or rename it"
fi
tavrelin=$(km_need_program tavrelin) || exit 1

trap km_cleanup EXIT
# A signal ends the script through its EXIT trap, which cleans up.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The filtered text, kept apart until the build has its own copy, so that
# a build of another document of the directory cannot change it meanwhile.
filtered=$(mktemp "${TMPDIR:-/tmp}/kmfilter.XXXXXXXX") || km_die "cannot create a temporary file"
trap 'km_cleanup; rm -f -- "$filtered"' EXIT

# What older versions left under the work file's name.
rm -f -- "./$work.dvi" "./$work.log" "./$work.aux"

set -- "$tavrelin"
km_is_utf8_text "./$name.tex" && set -- "$@" -utf8
km_show "$@" '<' "$name.tex" '>' "$work.tex"
status=0
"$@" < "./$name.tex" > "$filtered" || status=$?
km_install "$filtered" "./$work.tex"
[ "$status" -eq 0 ] ||
    km_die "tavrelin failed (status $status); $work.tex holds what it wrote, nothing was composed"

# The filtered text composed under the document's own job name: N.aux,
# N.toc, N.bbl, N.idx, N.ind, N.dvi, N.log, N.pdf as on the plain route.
# TeX reads it as ./WORK.tex (its messages name WORK.tex, whose lines are
# the document's lines).
status=0
km_compose "$language" "$xet" "$format" "$name" kolmexar.tex "$work" "$filtered" || status=$?
exit "$status"
