#!/bin/sh
# dvitype.bat -- lists the commands of a composed document.
#
# Usage: dvitype.bat NAME
# Runs TeX Live's dvitype on NAME.dvi and writes its listing (every DVI
# command with its position, the fonts, the pages) into NAME.typ.
set -eu
. "$(dirname -- "$(readlink -f -- "$0" 2>/dev/null || printf '%s' "$0")")/kmlib.sh"
km_init "$0"

[ "$#" -ge 1 ] || km_die "usage: $km_prog NAME"
name=$(km_base_name "$1") || exit 1
shift
km_ignore_extra "$@"
[ -f "./$name.dvi" ] || km_die "no file $name.dvi in $(pwd) (compose the document first)"
dvitype=$(km_need_program dvitype) || exit 1

km_show "$dvitype" "./$name.dvi" '>' "$name.typ"
status=0
"$dvitype" "./$name.dvi" > "./$name.typ" || status=$?
[ "$status" -eq 0 ] || km_die "dvitype failed (status $status); see $name.typ"
printf '==> %s.typ: %s lines\n' "$name" "$(wc -l < "./$name.typ" | tr -d ' ')"
