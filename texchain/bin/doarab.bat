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
# A document in UTF-8 that holds characters beyond ASCII is filtered with
# tavrelin -utf8; any other document (ASCII, Latin-1) in tavrelin's byte
# mode. The filtered text goes into a new file renamed over WORK.tex, and
# the renames replace links under the target names: no link is followed.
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

# is_utf8_text FILE: true when FILE holds a byte from 0x80 up and is valid
# UTF-8 throughout. GNU grep in a UTF-8 locale matches "." only on whole
# valid characters; when that locale is missing (a probe with an invalid
# byte then matches), iconv checks instead.
is_utf8_text() {
    [ -n "$(LC_ALL=C tr -d '\000-\177' < "$1" | head -c 1)" ] || return 1
    if printf '\377\n' | LC_ALL=C.UTF-8 grep -q -a -x '.*' 2>/dev/null; then
        iconv -f UTF-8 -t UTF-8 < "$1" > /dev/null 2>&1
    else
        ! LC_ALL=C.UTF-8 grep -q -a -v -x '.*' < "$1"
    fi
}

trap km_cleanup EXIT
# A signal ends the script through its EXIT trap, which cleans up.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# Results of an earlier run must not pass for this run's.
rm -f -- "./$work.dvi" "./$work.log"

set -- "$tavrelin"
is_utf8_text "./$name.tex" && set -- "$@" -utf8
km_show "$@" '<' "$name.tex" '>' "$work.tex"
status=0
km_capture "./$work.tex" "$@" < "./$name.tex" || status=$?
[ "$status" -eq 0 ] ||
    km_die "tavrelin failed (status $status); $work.tex holds what it wrote, nothing was composed"

status=0
km_compose "$language" "$xet" "$format" "$work" kolmexar.tex || status=$?

for ext in dvi log; do
    if [ -f "./$work.$ext" ] && [ ! -L "./$work.$ext" ]; then
        km_show mv "$work.$ext" "$name.$ext"
        mv -f -T -- "./$work.$ext" "./$name.$ext" || km_die "cannot rename $work.$ext to $name.$ext"
    fi
done
exit "$status"
