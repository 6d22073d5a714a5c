#!/bin/sh
# plain.bat -- the plain TeX formats: Knuth's TeX with plain (tex.fmt, used
# to compose with &plain and Babel) and e-TeX's plain with TeX Live's
# hyphenation patterns (etex.fmt, used with &plain and French).
# Built with IniTeX into the user's own TeX tree (TEXMFHOME/web2c/<engine>),
# where TeX finds formats before the system's own. Run it from the
# work-bench's IniTex dialog, or as: km_exec.bat bt plain.bat
set -eu
. "$(dirname -- "$(readlink -f -- "$0" 2>/dev/null || printf '%s' "$0")")/../bin/kmlib.sh"
km_init "$0"
km_make_format tex tex tex tex tex.ini 0
km_make_format pdftex pdftex etex etex etex.ini 0 -translate-file=cp227.tcx
