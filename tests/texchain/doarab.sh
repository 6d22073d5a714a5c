#!/bin/sh
# doarab.bat with the installed tavrelin, as the tools dialog starts it
# (km_exec.bat LETTERS doarab.bat FORMAT xxxxxxx NAME): NAME.tex is filtered
# into xxxxxxx.tex, composed with kolmexar's macros, and the results are
# renamed NAME.dvi and NAME.log; NAME.tex itself is never written.
. "$(dirname -- "$0")/testlib.sh"

[ -x "$KM_PROGRAMS/tavrelin" ] || { fail "tavrelin is part of the build but not installed in $KM_PROGRAMS"; finish; }

A=$(printf '\317')   # tavrelin's default Arabic escape, 0xCF

d=$T/doc
mkdir "$d"
cp "$KM_SAMPLES/arabe.tex" "$d/"
cksum < "$d/arabe.tex" > "$T/arabe.sum"

run_in "$d" "$KM_BIN/km_exec.bat" ft doarab.bat '&latex' xxxxxxx arabe
expect_rc 0 "doarab.bat on arabe.tex"
expect_listing "$d" arabe.tex arabe.dvi arabe.log xxxxxxx.tex xxxxxxx.aux
cksum < "$d/arabe.tex" | cmp -s - "$T/arabe.sum" || fail "doarab.bat changed arabe.tex"
for text in '\arab{k1itAb0}' '\arab{s1alAm0}' '\arabpar{' '\latin{Paris}' '\beginL12\endL{}' '\kesh{}'; do
    expect_grep "$text" "$d/xxxxxxx.tex" "the filtered text"
done
expect_no_tex_error "$d/arabe.log" "composing the filtered arabe.tex"
expect_grep "kolmexar" "$d/arabe.log" "composing the filtered arabe.tex"

if [ "${KM_HAVE_PELKAR:-0}" = 1 ]; then
    # The letter codes, in a typewriter font, come out whole in the text.
    run_in "$d" "$KM_BIN/km_exec.bat" ft pelkar.bat arabe
    expect_rc 0 "pelkar.bat on the composed arabe"
    expect_grep "k1itAb0" "$d/arabe.doc" "the letter codes in arabe.doc"
    expect_grep "s1alAm0" "$d/arabe.doc" "the letter codes in arabe.doc"
    expect_grep "_t_Ab0" "$d/arabe.doc" "an elongation in arabe.doc"
else
    note "pelkar is not part of this build: the letter codes are not read back from the DVI file"
fi

# A document that does not load kolmexar composes with every format, with
# TeX and TeX--XeT, French and Babel: the macros are read first, and
# \beginL and \endL work whether TeX--XeT is on, off, or absent (Knuth's
# TeX).
printf '%s\n' "Plain ${A}kalb 12 ${A} text." "${A}${A}salAm 345${A}${A}" '\bye' > "$d/parabe.tex"
printf '%s\n' '\documentclass{article}' '\begin{document}' \
    "Latin ${A}kalb 12 ${A} text." "${A}${A}salAm 345${A}${A}" '\end{document}' > "$d/larabe.tex"
while read -r letters format doc; do
    [ -n "$letters" ] || continue
    run_in "$d" "$KM_BIN/km_exec.bat" "$letters" doarab.bat "$format" xxxxxxx "$doc"
    expect_rc 0 "doarab.bat $letters $format $doc"
    expect_no_tex_error "$d/$doc.log" "doarab.bat $letters $format $doc"
    expect_file "$d/$doc.dvi" "doarab.bat $letters $format $doc"
done <<'EOF'
bt &plain parabe
ft &plain parabe
bx &plain parabe
bt &latex larabe
fx &latex larabe
EOF
expect_grep "TeXXeTstate=1" "$d/larabe.log" "TeX--XeT with fx"

# No format text (no format chosen): plain TeX.
run_in "$d" "$KM_BIN/km_exec.bat" bt doarab.bat xxxxxxx parabe
expect_rc 0 "doarab.bat without a format"
[ "$(log_format "$d/parabe.log")" = tex ] || fail "doarab.bat without a format did not compose with plain TeX"

# The Windows NT names: km_exnt.bat, doarabnt.bat, ^&latex.
run_in "$d" "$KM_BIN/km_exnt.bat" ft doarabnt.bat '^&latex' xxxxxxx larabe
expect_rc 0 "doarabnt.bat"

# A document named like the work file would be overwritten: refused.
printf '%s\n' "${A}kalb${A}" '\bye' > "$d/xxxxxxx.tex"
cp "$d/xxxxxxx.tex" "$T/work.copy"
run_in "$d" "$KM_BIN/km_exec.bat" ft doarab.bat '&plain' xxxxxxx xxxxxxx
expect_failure "a document named xxxxxxx"
expect_output "has the work file's name" "a document named xxxxxxx"
cmp -s "$d/xxxxxxx.tex" "$T/work.copy" || fail "doarab.bat overwrote the document xxxxxxx.tex"

# A composition that produces nothing never passes old results off as its
# own: a stale xxxxxxx.dvi is not renamed to the document's DVI file.
e=$T/stale
mkdir "$e"
printf '%s\n' '\input nosuchfile' '\bye' > "$e/broken.tex"
printf 'stale\n' > "$e/xxxxxxx.dvi"
printf 'stale\n' > "$e/xxxxxxx.log"
run_in "$e" "$KM_BIN/km_exec.bat" bt doarab.bat '&plain' xxxxxxx broken
expect_failure "a document that does not compose"
expect_no_file "$e/broken.dvi" "a document that does not compose"
expect_no_grep "stale" "$e/broken.log" "a document that does not compose"
expect_file "$e/broken.log" "a document that does not compose"

# A hostile name, in a hostile directory.
h="$T/-d i'r\$(date>pwned);*"
mkdir "$h"
name="-a'b\$(date>pwned);c*"
printf '%s\n' "Hostile ${A}kitAb${A}." '\bye' > "$h/$name.tex"
run_in "$h" "$KM_BIN/km_exec.bat" bt doarab.bat '&plain' xxxxxxx "$name"
expect_rc 0 "doarab.bat with a hostile name"
expect_listing "$h" "$name.tex" "$name.dvi" "$name.log" xxxxxxx.tex
[ -z "$(find "$T" -name 'pwned*' -print)" ] || fail "a command hidden in a name ran"

# Wrong calls: clear messages, no work file written.
f=$T/wrong
mkdir "$f"
run_in "$f" "$KM_BIN/km_exec.bat" bt doarab.bat '&latex' xxxxxxx missing
expect_failure "doarab.bat on a missing document"
expect_output "no document missing.tex" "doarab.bat on a missing document"
run_in "$f" "$KM_BIN/km_exec.bat" bt doarab.bat '&latex' 'x;y' missing
expect_failure "a work name that is not a plain word"
run_in "$f" "$KM_BIN/km_exec.bat" bt doarab.bat '&latex' xxxxxxx
expect_failure "doarab.bat without a document name"
expect_listing "$f"

finish
