#!/bin/sh
# The main job of ./run.sh on the test prefix, without a display: every step
# of the road runs, says what it runs and shows what it produced.
. "$(dirname -- "$0")/testlib.sh"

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
