#!/bin/sh
# dvicopy.bat -- expands the virtual fonts of a composed document.
#
# Usage: dvicopy.bat NAME
# Runs TeX Live's dvicopy on NAME.dvi, which replaces every character of a
# virtual font by what the font stands for; the result replaces NAME.dvi
# (only when dvicopy succeeds), so that the viewer and pelkar, which read
# TFM files only, see the real fonts. dvicopy writes the copy to its
# standard output, into a new file that is renamed over NAME.dvi (a link
# there is replaced, not followed).
set -eu
. "$(dirname -- "$(readlink -f -- "$0" 2>/dev/null || printf '%s' "$0")")/kmlib.sh"
km_init "$0"

[ "$#" -ge 1 ] || km_die "usage: $km_prog NAME"
km_refuse_extra "$@"
name=$(km_base_name "$1") || exit 1
[ -f "./$name.dvi" ] || km_die "no file $name.dvi in $(pwd) (compose the document first)"
dvicopy=$(km_need_program dvicopy) || exit 1

trap km_cleanup EXIT
# A signal ends the script through its EXIT trap, which cleans up.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

km_new_temp "./$name.dvi"
km_show "$dvicopy" "./$name.dvi" '>' "${_km_temp#./}"
status=0
km_no_font_generation dvicopy "$dvicopy" "./$name.dvi" > "$_km_temp" || status=$?
[ "$status" -eq 0 ] || km_die "dvicopy failed (status $status); $name.dvi is unchanged"
[ -s "$_km_temp" ] || km_die "dvicopy wrote nothing; $name.dvi is unchanged"
km_show mv "${_km_temp#./}" "$name.dvi"
km_put_in_place "./$name.dvi"
