#!/bin/sh
# dvicopy.bat -- expands the virtual fonts of a composed document.
#
# Usage: dvicopy.bat NAME
# Runs TeX Live's dvicopy on NAME.dvi, which replaces every character of a
# virtual font by what the font stands for; the result replaces NAME.dvi
# (only when dvicopy succeeds), so that the viewer and pelkar, which read
# TFM files only, see the real fonts.
set -eu
. "$(dirname -- "$(readlink -f -- "$0" 2>/dev/null || printf '%s' "$0")")/kmlib.sh"
km_init "$0"

[ "$#" -ge 1 ] || km_die "usage: $km_prog NAME"
name=$(km_base_name "$1") || exit 1
shift
km_ignore_extra "$@"
[ -f "./$name.dvi" ] || km_die "no file $name.dvi in $(pwd) (compose the document first)"
dvicopy=$(km_need_program dvicopy) || exit 1

# dvicopy adds ".dvi" to a name without it: the copy is RESERVED.dvi.
reserved=$(mktemp "./dvicopy-XXXXXX")
copy=$reserved.dvi
trap 'rm -f -- "$reserved" "$copy"' EXIT
# A signal ends the script through its EXIT trap, which cleans up.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
status=0
km_run "$dvicopy" "./$name.dvi" "$copy" || status=$?
[ "$status" -eq 0 ] || km_die "dvicopy failed (status $status); $name.dvi is unchanged"
[ -s "$copy" ] || km_die "dvicopy wrote nothing; $name.dvi is unchanged"
km_show mv "${copy#./}" "$name.dvi"
mv -f -- "$copy" "./$name.dvi"
