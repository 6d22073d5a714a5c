#!/bin/sh
# latex.bat -- the LaTeX format (latex.fmt: pdfTeX in DVI mode with
# e-TeX, used to compose with &latex).
# Built with IniTeX into the user's own TeX tree (TEXMFHOME/web2c/<engine>),
# where TeX finds formats before the system's own. Run it from the
# work-bench's IniTex dialog, or as: km_exec.bat bt latex.bat
set -eu
. "$(dirname -- "$(readlink -f -- "$0" 2>/dev/null || printf '%s' "$0")")/../bin/kmlib.sh"
km_init "$0"
km_make_format pdftex pdftex latex latex latex.ini 0 -translate-file=cp227.tcx
