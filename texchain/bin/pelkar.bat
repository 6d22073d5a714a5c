#!/bin/sh
# pelkar.bat -- the text rendering of a composed document.
#
# Usage: pelkar.bat NAME
# Runs pelkar on NAME.dvi and leaves NAME.doc (the text rendering) and
# NAME.msg (pelkar's report) beside it. pelkar works in a directory of its
# own, where NAME.dvi is linked; its two files are then copied beside
# NAME.dvi into new files renamed over NAME.doc and NAME.msg (links there
# are replaced, not followed). In a terminal pelkar asks for the starting
# page and the number of pages; otherwise it converts every page.
#
# Fonts: when neither TeXfonts nor TEXFONTS is set, pelkar finds the TFM
# files through TeX Live's kpathsea, as TeX does; the TFM files of the
# document's directory are linked into pelkar's directory, which it
# searches first. When the user has set TeXfonts, it becomes the list of
# the directories where TeX Live (kpsewhich) finds the document's fonts,
# followed by the user's own list; a font whose directory cannot go into
# that list (too long, or holding a ";") is linked into pelkar's directory
# instead. TEXFONTS alone, which pelkar would read as its own list, gets
# the same list from kpsewhich, which honours TEXFONTS.
set -eu
. "$(dirname -- "$(readlink -f -- "$0" 2>/dev/null || printf '%s' "$0")")/kmlib.sh"
km_init "$0"

[ "$#" -ge 1 ] || km_die "usage: $km_prog NAME"
km_refuse_extra "$@"
name=$(km_base_name "$1") || exit 1
[ -f "./$name.dvi" ] || km_die "no file $name.dvi in $(pwd) (compose the document first)"
pelkar=$(km_need_program pelkar) || exit 1

# pelkar's own limits on TeXfonts: 255 characters, directories of at most
# 66 characters, elements separated by ";".
max_list=255
max_dir=66

work=$(mktemp -d "${TMPDIR:-/tmp}/pelkar.XXXXXX")
trap 'km_cleanup; rm -rf -- "$work"' EXIT
# A signal ends the script through its EXIT trap, which cleans up.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# pelkar takes the document's own name when it is a plain word that cannot
# pass for an option or carry an extension, and fits pelkar's file names;
# any other name is linked as "document".
short=document
case $name in
    [A-Za-z0-9_]*)
        case $name in
            *[!A-Za-z0-9_-]*) ;;
            *) [ "${#name}" -gt 64 ] || short=$name ;;
        esac ;;
esac
ln -s -- "$(pwd -P)/$name.dvi" "$work/$short.dvi"

# The font names come from the DVI file: no font is ever generated for
# them (km_no_font_generation), for pelkar either.
MKTEXTFM=0
export MKTEXTFM

# The fonts of the document, from the font definitions dvitype lists.
fonts=
if dvitype=$(km_find_program dvitype); then
    fonts=$(km_no_font_generation dvitype "$dvitype" -output-level=0 "./$name.dvi" 2>/dev/null |
            sed -n 's/^Font -*[0-9][0-9]*: \([^ ]*\).*/\1/p' |
            sed 's/---.*//' | sort -u) || true
else
    km_say "dvitype not found: the document's fonts are not looked up beforehand"
fi

set -f    # font names are words, never patterns
if [ -z "${TeXfonts:-}" ] && [ -z "${TEXFONTS:-}" ]; then
    unset TeXfonts TEXFONTS
    # pelkar's current directory is its own: a font of the document's
    # directory is linked there, where pelkar looks before kpathsea.
    for font in $fonts; do
        case $font in
            */* | .*) continue ;;
        esac
        if [ -f "./$font.tfm" ]; then
            ln -s -- "$(pwd -P)/$font.tfm" "$work/$font.tfm"
        fi
    done
    printf '==> TeXfonts unset: pelkar finds the fonts through kpathsea\n'
else
    list=
    missing=
    kpsewhich=$(km_find_program kpsewhich) || kpsewhich=
    for font in $fonts; do
        tfm=
        [ -n "$kpsewhich" ] && tfm=$(km_no_font_generation kpsewhich "$kpsewhich" -no-mktex=tfm -must-exist -- "$font.tfm" 2>/dev/null) || true
        if [ -z "$tfm" ]; then
            missing="$missing $font"
            continue
        fi
        case $tfm in
            /*) ;;
            *) tfm=$(pwd -P)/$tfm ;;
        esac
        dir=${tfm%/*}
        case ";$list;" in
            *";$dir;"*) continue ;;
        esac
        case $dir in
            *';'*) fits=no ;;
            *) if [ "${#dir}" -le "$max_dir" ] &&
                  [ $(( ${#list} + ${#dir} + 1 )) -le "$max_list" ]; then fits=yes; else fits=no; fi ;;
        esac
        if [ "$fits" = yes ]; then
            list=${list:+$list;}$dir
        else
            ln -s -- "$tfm" "$work/${tfm##*/}"
        fi
    done
    [ -z "$missing" ] || km_say "TeX Live has no TFM file for:$missing"
    # A list the user set stays searched after the document's own directories.
    if [ -n "${TeXfonts:-}" ] && [ $(( ${#list} + ${#TeXfonts} + 1 )) -le "$max_list" ]; then
        list=${list:+$list;}$TeXfonts
    fi
    TeXfonts=$list
    export TeXfonts
    printf '==> TeXfonts=%s\n' "$(km_quote "$TeXfonts")"
fi
set +f

set -- "$pelkar"
km_interactive || set -- "$@" '-s*'
status=0
(cd -- "$work" && km_run "$@" "$short") || status=$?

for ext in doc msg; do
    if [ -f "$work/$short.$ext" ]; then
        [ "$short" = "$name" ] || km_show mv "$short.$ext" "$name.$ext"
        km_install "$work/$short.$ext" "./$name.$ext"
    fi
done
[ "$status" -eq 0 ] || km_die "pelkar failed (status $status)"
[ -f "./$name.doc" ] || km_die "pelkar wrote no $name.doc"
printf '==> %s.doc: %s lines; %s.msg:\n' "$name" "$(wc -l < "./$name.doc" | tr -d ' ')" "$name"
sed 's/\r$//' "./$name.msg"
