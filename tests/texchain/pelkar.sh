#!/bin/sh
# pelkar.bat with the installed pelkar: the samples composed by TeX and
# turned into text; with no font variables pelkar finds every font through
# kpathsea (the document's own TFM files too); with a TeXfonts of the
# user's, pelkar.bat puts the directories where TeX Live finds the fonts
# before it, a font in a directory too long for TeXfonts included; any
# document name; links planted as the results replaced, not followed; no
# question asked without a terminal.
. "$(dirname -- "$0")/testlib.sh"

[ -x "$KM_PROGRAMS/pelkar" ] || { fail "pelkar is part of the build but not installed in $KM_PROGRAMS"; finish; }

d=$T/doc
mkdir "$d"
cp "$KM_SAMPLES/lettre.tex" "$KM_SAMPLES/notice.tex" "$d/"
run_in "$d" "$KM_BIN/km_exec.bat" ft tex '&latex' lettre
expect_rc 0 "composing lettre.tex"
run_in "$d" "$KM_BIN/km_exec.bat" bt tex '&plain' notice
expect_rc 0 "composing notice.tex"

# A font that TeX finds only in a directory longer than pelkar accepts in
# TeXfonts (66 characters), and one that lies in the document's directory.
long=$TEXMFHOME/fonts/tfm/a-directory-name-long-enough/to-go-past-what-pelkar-takes
mkdir -p "$long"
cp "$(kpsewhich cmr10.tfm)" "$long/kmlongfont.tfm"
cp "$(kpsewhich cmr10.tfm)" "$d/kmlocalfont.tfm"
printf '%s\n' '\font\long=kmlongfont \long Words in a far font.' \
    '\font\here=kmlocalfont \here Words in a near font.' '\bye' > "$d/far.tex"
run_in "$d" "$KM_BIN/km_exec.bat" bt tex '&plain' far
expect_rc 0 "composing with a font in a long directory and one beside the document"

# check_conversions WHAT: lettre, notice and far converted with every font.
check_conversions() {
    run_in "$d" "$KM_BIN/km_exec.bat" ft pelkar.bat lettre
    expect_rc 0 "$1: pelkar.bat lettre"
    # pelkar's 132-column grid lets narrow letters of a proportional font
    # overlap; these words come out whole.
    for word in bouton journal French pelkar; do
        expect_grep "$word" "$d/lettre.doc" "$1: the text of lettre.doc"
    done
    expect_grep "cmr10" "$d/lettre.msg" "$1: the fonts of lettre.dvi"
    expect_no_grep "can't be opened" "$d/lettre.msg" "$1: the fonts of lettre.dvi"
    expect_no_grep "not loaded" "$d/lettre.msg" "$1: the fonts of lettre.dvi"
    expect_no_output "Starting page (default" "$1: no question without a terminal"

    run_in "$d" "$KM_BIN/km_exec.bat" bt pelkar.bat notice
    expect_rc 0 "$1: pelkar.bat notice"
    expect_grep "chaine" "$d/notice.doc" "$1: the text of notice.doc"
    expect_grep "paragraphe" "$d/notice.doc" "$1: the text of notice.doc"

    run_in "$d" "$KM_BIN/km_exec.bat" bt pelkar.bat far
    expect_rc 0 "$1: pelkar.bat far"
    expect_grep "kmlongfont" "$d/far.msg" "$1: a font in a long directory"
    expect_grep "kmlocalfont" "$d/far.msg" "$1: a font beside the document"
    expect_no_grep "can't be opened" "$d/far.msg" "$1: the fonts of far.dvi"
    expect_grep "ords" "$d/far.doc" "$1: the text of far.doc"
    # far.tex has no PDF file: its font beside the document is a TFM file
    # without outlines.
    expect_listing "$d" lettre.tex notice.tex lettre.aux lettre.dvi lettre.log lettre.doc lettre.msg \
        notice.dvi notice.log notice.doc notice.msg far.tex far.dvi far.log far.doc far.msg kmlocalfont.tfm \
        lettre.fls lettre.pdf lettre.synctex.gz notice.fls notice.pdf far.fls
    rm -f "$d"/*.doc "$d"/*.msg
}

new_pelkar=no
pelkar_finds_fonts_itself && new_pelkar=yes

# No font variables at all: TeXfonts stays unset and pelkar finds the fonts
# through kpathsea, as TeX does.
if [ "$new_pelkar" = yes ]; then
    check_conversions "no font variables"
    expect_output "TeXfonts unset" "no font variables"
    expect_no_output "TeXfonts=" "no font variables"
else
    note "SKIPPED: this pelkar does not find fonts through kpathsea (no --version): pelkar.bat without TeXfonts is not checked"
fi

# A TeXfonts of the user's (here an empty directory): the directories where
# TeX Live finds the document's fonts come first, the user's list last.
mine=$T/my-fonts
mkdir "$mine"
TeXfonts=$mine
export TeXfonts
check_conversions "a TeXfonts of the user's"
expect_output "TeXfonts=" "a TeXfonts of the user's"
expect_output ";$mine" "a TeXfonts of the user's"
unset TeXfonts
# TEXFONTS alone, which pelkar would read as its own list: pelkar.bat gives
# pelkar the directories kpsewhich finds along TEXFONTS.
TEXFONTS=$mine:
export TEXFONTS
check_conversions "TEXFONTS alone"
expect_output "TeXfonts=" "TEXFONTS alone"
expect_no_output ";$mine" "TEXFONTS alone"
unset TEXFONTS

# Below, a pelkar without kpathsea gets a TeXfonts of the user's.
if [ "$new_pelkar" = no ]; then
    TeXfonts=$mine
    export TeXfonts
fi

# Names pelkar itself could not take (dots, a leading "-", shell
# characters), in a directory with such characters; long names.
h="$T/-d i'r\$(date>pwned);*"
mkdir "$h"
names="-a'b\$(date>pwned);c*d.e"
if [ "$new_pelkar" = yes ]; then
    names="$names a-long-document-name"
else
    note "SKIPPED: this pelkar keeps no long names: pelkar.bat on a-long-document-name is not checked"
fi
for name in $names; do
    printf '%s\n' 'Twelve words of a hostile name.' '\bye' > "$h/$name.tex"
    run_in "$h" "$KM_BIN/km_exec.bat" bt tex '&plain' "$name"
    run_in "$h" "$KM_BIN/km_exec.bat" bt pelkar.bat "$name"
    expect_rc 0 "pelkar.bat $name"
    expect_grep "Twelve" "$h/$name.doc" "pelkar.bat $name"
    expect_listing "$h" "$name.tex" "$name.dvi" "$name.log" "$name.doc" "$name.msg" "$name.fls" "$name.pdf"
    rm -f "$h/$name".*
done
[ -z "$(find "$T" -name 'pwned*' -print)" ] || fail "a command hidden in a name ran"

# chapter1 and chapter10 side by side: each converts into its own files.
if [ "$new_pelkar" = yes ]; then
    c=$T/chapters
    mkdir "$c"
    printf '%s\n' 'The opening chapter.' '\bye' > "$c/chapter1.tex"
    printf '%s\n' 'The tenth chapter.' '\bye' > "$c/chapter10.tex"
    for n in chapter1 chapter10; do
        run_in "$c" "$KM_BIN/km_exec.bat" bt tex '&plain' "$n"
    done
    for n in chapter10 chapter1; do
        run_in "$c" "$KM_BIN/km_exec.bat" bt pelkar.bat "$n"
        expect_rc 0 "pelkar.bat $n"
    done
    expect_grep "tenth" "$c/chapter10.doc" "chapter10 beside chapter1"
    expect_grep "opening" "$c/chapter1.doc" "chapter1 beside chapter10"
else
    note "SKIPPED: this pelkar keeps no long names: chapter1 beside chapter10 is not checked"
fi

# Links planted as N.doc and N.msg (to a file elsewhere, to the document,
# to nowhere, to a directory): replaced by pelkar's files, their targets
# never written.
l=$T/links
mkdir "$l" "$T/a-directory"
printf '%s\n' 'Linked results.' '\bye' > "$l/doc.tex"
cp "$l/doc.tex" "$T/doc.tex.copy"
printf 'a file elsewhere\n' > "$T/outside"
cp "$T/outside" "$T/outside.copy"
run_in "$l" "$KM_BIN/km_exec.bat" bt tex '&plain' doc
for target in "$T/outside" "$l/doc.tex" "$T/nowhere" "$T/a-directory"; do
    what="pelkar.bat with doc.doc and doc.msg -> $target"
    ln -s "$target" "$l/doc.doc"
    ln -s "$target" "$l/doc.msg"
    run_in "$l" "$KM_BIN/km_exec.bat" bt pelkar.bat doc
    expect_rc 0 "$what"
    expect_regular "$l/doc.doc" "$what"
    expect_regular "$l/doc.msg" "$what"
    expect_grep "Linked" "$l/doc.doc" "$what"
    expect_unchanged "$T/outside" "$T/outside.copy" "$what"
    expect_unchanged "$l/doc.tex" "$T/doc.tex.copy" "$what"
    expect_no_file "$T/nowhere" "$what"
    [ -z "$(ls -A "$T/a-directory")" ] || fail "$what: something was written into the directory"
    expect_listing "$l" doc.tex doc.dvi doc.log doc.doc doc.msg doc.fls doc.pdf
    rm -f "$l/doc.doc" "$l/doc.msg"
done

# A DVI file naming a font that no TFM file gives: with font generation
# asked for in the caller's environment (MKTEXTFM=1, also in kpathsea's
# per-program forms), neither pelkar.bat's kpsewhich nor the dvitype it
# runs starts mktextfm (a stand-in first in PATH records every start), and
# no missfont.log is left; pelkar says the font is missing.
g=$T/gen
mkdir "$g" "$T/gen-tools"
cp "$(kpsewhich cmr10.tfm)" "$g/kmgonefont.tfm"
printf '%s\n' '\font\gone=kmgonefont \gone Words in a lost font.' '\bye' > "$g/gone.tex"
run_in "$g" "$KM_BIN/km_exec.bat" bt tex '&plain' gone
expect_rc 0 "composing with a font that is then removed"
rm -f "$g/kmgonefont.tfm"
for p in mktextfm mf mf-nowin; do
    printf '%s\n' '#!/bin/sh' "printf '%s %s\\n' $p \"\$*\" >> \"\$KM_TRACE\"" 'exit 1' > "$T/gen-tools/$p"
    chmod +x "$T/gen-tools/$p"
done
for fontvars in "" "TeXfonts=$mine" "TEXFONTS=$mine:" "TeXfonts=$mine TEXFONTS=$mine:"; do
    for genvars in "MKTEXTFM=1" "MKTEXTFM=0 MKTEXTFM_dvitype=1 MKTEXTFM_kpsewhich=1" \
        "MKTEXTFM.dvitype=1 MKTEXTFM.kpsewhich=1"; do
        what="pelkar.bat with ${fontvars:-no font variables} and $genvars"
        rm -f "$T/trace" "$g/gone.doc" "$g/gone.msg" "$g/missfont.log"
        # shellcheck disable=SC2086  # the variables are meant to split
        run_in "$g" env -u TeXfonts -u TEXFONTS $fontvars $genvars KM_TRACE="$T/trace" \
            PATH="$T/gen-tools:$PATH" "$KM_BIN/km_exec.bat" bt pelkar.bat gone
        expect_rc 0 "$what"
        if [ -s "$T/trace" ]; then
            fail "$what: font generation started:"
            sed 's/^/   | /' "$T/trace"
        fi
        expect_grep "kmgonefont" "$g/gone.msg" "$what: pelkar reports the missing font"
        expect_listing "$g" gone.tex gone.dvi gone.log gone.fls gone.doc gone.msg
    done
done

# dvitype.bat and dvicopy.bat read the same font names from the DVI file:
# no font generation either.
for tool in dvitype.bat dvicopy.bat; do
    what="$tool with MKTEXTFM=1"
    rm -f "$T/trace" "$g/missfont.log"
    run_in "$g" env MKTEXTFM=1 "MKTEXTFM_${tool%.bat}=1" KM_TRACE="$T/trace" \
        PATH="$T/gen-tools:$PATH" "$KM_BIN/km_exec.bat" bt "$tool" gone
    if [ -s "$T/trace" ]; then
        fail "$what: font generation started:"
        sed 's/^/   | /' "$T/trace"
    fi
    expect_no_file "$g/missfont.log" "$what"
done

# No DVI file: a clear message, nothing written.
run_in "$d" "$KM_BIN/km_exec.bat" bt pelkar.bat missing
expect_failure "pelkar.bat without a DVI file"
expect_output "no file missing.dvi" "pelkar.bat without a DVI file"
expect_no_file "$d/missing.doc" "pelkar.bat without a DVI file"

finish
