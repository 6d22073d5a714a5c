#!/bin/sh
# The main job of ./run.sh on the test prefix, without a display: every step
# of the road runs, says what it runs and shows what it produced.
. "$(dirname -- "$0")/testlib.sh"

# A pelkar that does not find fonts through kpathsea gets a TeXfonts of the
# user's, so that pelkar.bat gives it TeX Live's font directories.
if ! pelkar_finds_fonts_itself; then
    note "SKIPPED in part: this pelkar does not find fonts through kpathsea; the main job runs with a TeXfonts of the user's"
    TeXfonts=$(dirname -- "$(kpsewhich cmr10.tfm)")
    export TeXfonts
fi
run_in "$T" env -u DISPLAY -u WAYLAND_DISPLAY TMPDIR="$T" sh "$KM_SOURCE_DIR/setup/main-job.sh" "$KM_PREFIX"
expect_rc 0 "the main job"
for text in "after eolconv -u SAMPLE.TXT:" "No display" \
    "==> Composer, LaTeX and French: km_exec.bat ft tex &latex lettre" \
    "Output written on lettre.dvi" "Output written on notice.dvi" \
    "the first page of lettre.doc:" "journal" \
    "==> Composer on the article sample, LaTeX and French: km_exec.bat ft tex &latex article" \
    "bibtex ./article" "makeindex -o ./article.ind" "article.tex composed in" \
    "Donald E. Knuth" "MakeIndex, 1" \
    "the filtered text xxxxxxx.tex" '\arab{k1itAb0}' "arabe.tex composed in" \
    "the first page of arabe.doc" "k1itAb0" \
    "rm lettre.dvi" "rm lettre.pdf" "rm xxxxxxx.tex" "lettre.tex" \
    "The samples' PDF files, kept after this job in $T/kolmex-samples."; do
    expect_output "$text" "the main job"
done
# The PDF files it names are there.
kept=$(sed -n "s|^    \($T/kolmex-samples\.[^/]*\)/article.pdf .*|\1|p" "$out" | head -n 1)
if [ -n "$kept" ]; then
    for pdf in article.pdf arabe.pdf; do
        expect_file "$kept/$pdf" "the main job's kept $pdf"
    done
    pdffonts "$kept/arabe.pdf" 2>/dev/null | grep -q -E 'ae_Furat|Nazli' || fail "the main job's arabe.pdf has no Arabic font"
else
    fail "the main job does not say where the article's PDF file is"
fi
# Nothing is left behind.
[ -z "$(find "$T" -maxdepth 1 -name 'kolmex-demo.*' -print)" ] || fail "the main job left its directory"
finish
