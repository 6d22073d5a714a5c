#!/bin/sh
# pelkar.bat with the installed pelkar: the samples composed by TeX and
# turned into text; every font found through TeX Live, a font in a
# directory too long for TeXfonts included; any document name; no question
# asked without a terminal.
. "$(dirname -- "$0")/testlib.sh"

[ -x "$KM_PROGRAMS/pelkar" ] || { fail "pelkar is part of the build but not installed in $KM_PROGRAMS"; finish; }

d=$T/doc
mkdir "$d"
cp "$KM_SAMPLES/lettre.tex" "$KM_SAMPLES/notice.tex" "$d/"

run_in "$d" "$KM_BIN/km_exec.bat" ft tex '&latex' lettre
expect_rc 0 "composing lettre.tex"
run_in "$d" "$KM_BIN/km_exec.bat" ft pelkar.bat lettre
expect_rc 0 "pelkar.bat lettre"
expect_file "$d/lettre.doc" "pelkar.bat lettre"
expect_file "$d/lettre.msg" "pelkar.bat lettre"
# pelkar's 132-column grid lets narrow letters of a proportional font
# overlap; these words come out whole.
for word in bouton journal French pelkar; do
    expect_grep "$word" "$d/lettre.doc" "the text of lettre.doc"
done
expect_grep "cmr10" "$d/lettre.msg" "the fonts of lettre.dvi"
expect_no_grep "can't be opened" "$d/lettre.msg" "the fonts of lettre.dvi"
expect_no_grep "not loaded" "$d/lettre.msg" "the fonts of lettre.dvi"
expect_output "TeXfonts=" "pelkar.bat says where the fonts are"
expect_no_output "Starting page (default" "no question without a terminal"
expect_listing "$d" lettre.tex notice.tex lettre.aux lettre.dvi lettre.log lettre.doc lettre.msg

run_in "$d" "$KM_BIN/km_exec.bat" bt tex '&plain' notice
run_in "$d" "$KM_BIN/km_exec.bat" bt pelkar.bat notice
expect_rc 0 "pelkar.bat notice"
expect_grep "chaine" "$d/notice.doc" "the text of notice.doc"
expect_grep "paragraphe" "$d/notice.doc" "the text of notice.doc"

# A font that TeX finds only in a directory longer than pelkar accepts in
# TeXfonts (66 characters): pelkar.bat links it into pelkar's directory.
long=$TEXMFHOME/fonts/tfm/a-directory-name-long-enough/to-go-past-what-pelkar-takes
mkdir -p "$long"
cp "$(kpsewhich cmr10.tfm)" "$long/kmlongfont.tfm"
printf '%s\n' '\font\long=kmlongfont \long Words in a far font.' '\bye' > "$d/far.tex"
run_in "$d" "$KM_BIN/km_exec.bat" bt tex '&plain' far
expect_rc 0 "composing with a font in a long directory"
run_in "$d" "$KM_BIN/km_exec.bat" bt pelkar.bat far
expect_rc 0 "pelkar.bat with a font in a long directory"
expect_grep "kmlongfont" "$d/far.msg" "a font in a long directory"
expect_no_grep "can't be opened" "$d/far.msg" "a font in a long directory"
expect_grep "ords" "$d/far.doc" "a font in a long directory"

# Names pelkar itself could not take (more than 8 characters, dots, a
# leading "-", shell characters), in a directory with such characters.
h="$T/-d i'r\$(date>pwned);*"
mkdir "$h"
for name in "-a'b\$(date>pwned);c*d.e" "a-long-document-name"; do
    printf '%s\n' 'Twelve words of a hostile name.' '\bye' > "$h/$name.tex"
    run_in "$h" "$KM_BIN/km_exec.bat" bt tex '&plain' "$name"
    run_in "$h" "$KM_BIN/km_exec.bat" bt pelkar.bat "$name"
    expect_rc 0 "pelkar.bat $name"
    expect_grep "Twelve" "$h/$name.doc" "pelkar.bat $name"
    expect_listing "$h" "$name.tex" "$name.dvi" "$name.log" "$name.doc" "$name.msg"
    rm -f "$h/$name".*
done
[ -z "$(find "$T" -name 'pwned*' -print)" ] || fail "a command hidden in a name ran"

# No DVI file: a clear message, nothing written.
run_in "$d" "$KM_BIN/km_exec.bat" bt pelkar.bat missing
expect_failure "pelkar.bat without a DVI file"
expect_output "no file missing.dvi" "pelkar.bat without a DVI file"
expect_no_file "$d/missing.doc" "pelkar.bat without a DVI file"

finish
