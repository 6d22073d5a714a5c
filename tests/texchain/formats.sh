#!/bin/sh
# Format generation, as the IniTex dialog runs it (km_exec.bat LETTERS
# NAME.bat, in the document's directory): the formats land in the user's
# own TeX tree (here a temporary TEXMFHOME), composing then uses them, and
# the document's directory is left as it was.
. "$(dirname -- "$0")/testlib.sh"

d=$T/doc
mkdir "$d"
# A file of the document's directory named like a file IniTeX reads must
# not end up in a format.
printf '%s\n' '\errmessage{the document directory was read}' > "$d/plain.tex"
printf '%s\n' '\errmessage{the document directory was read}' > "$d/etex.src"
printf '%s\n' '\message{KMPROBE xet=\the\TeXXeTstate\space end}' 'x' '\bye' > "$d/probe.tex"

# Links planted in the user's tree under the names of a format and of its
# log: replaced by the new files, the files they point to never written.
mkdir -p "$TEXMFHOME/web2c/tex"
printf 'outside\n' > "$T/outside.fmt"
printf 'outside\n' > "$T/outside.log"
ln -s "$T/outside.fmt" "$TEXMFHOME/web2c/tex/tex.fmt"
ln -s "$T/outside.log" "$TEXMFHOME/web2c/tex/tex.log"

# The dialog passes the name only; the case of a DOS name does not matter.
for script in plain.bat PLAINXET.BAT latexxet.bat; do
    run_in "$d" "$KM_BIN/km_exec.bat" ft "$script"
    expect_rc 0 "$script"
done
for f in fmt log; do
    [ "$(cat "$T/outside.$f")" = outside ] || fail "plain.bat wrote through a link planted as tex.$f"
    [ ! -L "$TEXMFHOME/web2c/tex/tex.$f" ] || fail "plain.bat left the link planted as tex.$f"
done
[ -z "$(find "$TEXMFHOME/web2c" -name '.km-*' -print)" ] || fail "format generation left a temporary file"
for fmt in tex/tex pdftex/etex pdftex/plainxet pdftex/latexxet; do
    expect_file "$TEXMFHOME/web2c/$fmt.fmt" "format generation"
    expect_file "$TEXMFHOME/web2c/$fmt.log" "format generation"
    expect_no_grep "document directory was read" "$TEXMFHOME/web2c/$fmt.log" "format generation"
done
expect_listing "$d" plain.tex etex.src probe.tex

# TeX finds the user's formats first, and TeX--XeT composing uses the
# TeX--XeT formats, whose every job starts with TeX--XeT on.
[ "$(kpsewhich -engine=tex tex.fmt)" = "$TEXMFHOME/web2c/tex/tex.fmt" ] ||
    fail "TeX does not find the generated tex.fmt first"
run_in "$d" "$KM_BIN/km_exec.bat" bx tex--xet '&plain' probe
expect_rc 0 "composing with the generated plainxet format"
[ "$(log_format "$d/probe.log")" = plainxet ] ||
    fail "tex--xet with &plain used the format $(log_format "$d/probe.log"), not plainxet"
expect_grep "KMPROBE xet=1 end" "$d/probe.log" "plainxet format"
# The format alone switches TeX--XeT on.
run_in "$d" etex -fmt=plainxet -interaction=nonstopmode probe
expect_grep "KMPROBE xet=1 end" "$d/probe.log" "plainxet format on its own"

printf '%s\n' '\documentclass{article}' '\begin{document}' \
    '\typeout{KMPROBE xet=\the\TeXXeTstate\space end}x' '\end{document}' > "$d/lprobe.tex"
run_in "$d" latex -fmt=latexxet -interaction=nonstopmode lprobe
expect_rc 0 "the latexxet format on its own"
expect_grep "KMPROBE xet=1 end" "$d/lprobe.log" "latexxet format on its own"
run_in "$d" "$KM_BIN/km_exec.bat" fx tex--xet '&latex' lprobe
[ "$(log_format "$d/lprobe.log")" = latexxet ] ||
    fail "tex--xet with &latex used the format $(log_format "$d/lprobe.log"), not latexxet"

# The dialog's "OK" with a file that is no format script of the suite.
run_in "$d" "$KM_BIN/km_exec.bat" ft notthere.bat
expect_failure "a format script that does not exist"
expect_output "cannot find notthere.bat" "a format script that does not exist"

# An IniTeX failure is reported, and no format is left behind.
printf '%s\n' '#!/bin/sh' 'set -eu' \
    ". \"$KM_BIN/kmlib.sh\"" 'km_init "$0"' \
    'km_make_format pdftex pdftex broken etex nosuch.ini 0' > "$T/broken.bat"
run_in "$d" sh "$T/broken.bat"
expect_failure "IniTeX on a missing file"
expect_output "IniTeX wrote no broken.fmt" "IniTeX on a missing file"
expect_no_file "$TEXMFHOME/web2c/pdftex/broken.fmt" "IniTeX on a missing file"

finish
