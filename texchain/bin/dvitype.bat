#!/bin/sh
# dvitype.bat -- lists the commands of a composed document.
#
# Usage: dvitype.bat NAME
# Runs TeX Live's dvitype on NAME.dvi and writes its listing (every DVI
# command with its position, the fonts, the pages) into NAME.typ, through a
# new file renamed over NAME.typ (a link there is replaced, not followed).
set -eu
. "$(dirname -- "$(readlink -f -- "$0" 2>/dev/null || printf '%s' "$0")")/kmlib.sh"
km_init "$0"

[ "$#" -ge 1 ] || km_die "usage: $km_prog NAME"
km_refuse_extra "$@"
name=$(km_base_name "$1") || exit 1
[ -f "./$name.dvi" ] || km_die "no file $name.dvi in $(pwd) (compose the document first)"
dvitype=$(km_need_program dvitype) || exit 1

trap km_cleanup EXIT
# A signal ends the script through its EXIT trap, which cleans up.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

km_show "$dvitype" "./$name.dvi" '>' "$name.typ"
status=0
km_capture "./$name.typ" km_no_font_generation dvitype "$dvitype" "./$name.dvi" || status=$?
[ "$status" -eq 0 ] || km_die "dvitype failed (status $status); see $name.typ"
printf '==> %s.typ: %s lines\n' "$name" "$(wc -l < "./$name.typ" | tr -d ' ')"
