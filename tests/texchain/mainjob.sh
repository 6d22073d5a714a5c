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
    "the filtered text xxxxxxx.tex" '\arab{k1itAb0}' "mv xxxxxxx.dvi arabe.dvi" \
    "the first page of arabe.doc" "k1itAb0" \
    "rm lettre.dvi" "lettre.tex"; do
    expect_output "$text" "the main job"
done
# Nothing is left behind.
[ -z "$(find "$T" -maxdepth 1 -name 'kolmex-demo.*' -print)" ] || fail "the main job left its directory"
finish
