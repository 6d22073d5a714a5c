#!/bin/sh
# latexxet.bat -- the LaTeX format with TeX--XeT on in every job
# (latexxet.fmt, used by tex--xet with &latex once it exists).
# Built with IniTeX into the user's own TeX tree (TEXMFHOME/web2c/<engine>),
# where TeX finds formats before the system's own. Run it from the
# work-bench's IniTex dialog, or as: km_exec.bat bt latexxet.bat
set -eu
. "$(dirname -- "$(readlink -f -- "$0" 2>/dev/null || printf '%s' "$0")")/../bin/kmlib.sh"
km_init "$0"
km_make_format pdftex pdftex latexxet latex latex.ini 1 -translate-file=cp227.tcx
