#!/bin/sh
# Links planted under the names of the files the tool scripts write
# (dvitype.bat's N.typ, dvicopy.bat's N.dvi): the scripts write a new file
# and rename it into place, so the link is replaced by the result and the
# file it points to (elsewhere, or the document itself) is never written.
. "$(dirname -- "$0")/testlib.sh"

d=$T/doc
mkdir "$d"
printf '%s\n' 'Links do not lead the scripts astray.' '\bye' > "$d/doc.tex"
run_in "$d" "$KM_BIN/km_exec.bat" bt tex '&plain' doc
expect_rc 0 "composing doc.tex"
cp "$d/doc.tex" "$T/doc.tex.copy"
printf 'a file elsewhere\n' > "$T/outside"
cp "$T/outside" "$T/outside.copy"

# target: the link's target for each case (outside, the document, a link
# that leads nowhere, a directory).
mkdir "$T/a-directory"
for target in "$T/outside" "$d/doc.tex" "$T/nowhere" "$T/a-directory"; do
    what="dvitype.bat with doc.typ -> $target"
    ln -s "$target" "$d/doc.typ"
    run_in "$d" "$KM_BIN/km_exec.bat" bt dvitype.bat doc
    expect_rc 0 "$what"
    expect_regular "$d/doc.typ" "$what"
    expect_grep "beginning of page 1" "$d/doc.typ" "$what"
    expect_unchanged "$T/outside" "$T/outside.copy" "$what"
    expect_unchanged "$d/doc.tex" "$T/doc.tex.copy" "$what"
    expect_no_file "$T/nowhere" "$what"
    [ -z "$(ls -A "$T/a-directory")" ] || fail "$what: something was written into the directory"
    expect_listing "$d" doc.tex doc.dvi doc.log doc.fls doc.pdf doc.typ
    rm -f "$d/doc.typ"
done

# dvicopy.bat with doc.dvi a link to a DVI file elsewhere: the copy replaces
# the link, the DVI file elsewhere stays as it was.
mv "$d/doc.dvi" "$T/elsewhere.dvi"
cp "$T/elsewhere.dvi" "$T/elsewhere.copy"
ln -s "$T/elsewhere.dvi" "$d/doc.dvi"
run_in "$d" "$KM_BIN/km_exec.bat" bt dvicopy.bat doc
expect_rc 0 "dvicopy.bat with doc.dvi a link"
expect_regular "$d/doc.dvi" "dvicopy.bat with doc.dvi a link"
expect_unchanged "$T/elsewhere.dvi" "$T/elsewhere.copy" "dvicopy.bat with doc.dvi a link"
run_in "$d" dvitype "./doc.dvi"
expect_output "beginning of page 1" "the copy dvicopy.bat wrote"
expect_listing "$d" doc.tex doc.dvi doc.log doc.fls doc.pdf

# The new files take the mode of any new file (the umask), not mktemp's.
run_in "$d" sh -c "umask 027 && exec \"\$0\" bt dvitype.bat doc" "$KM_BIN/km_exec.bat"
expect_rc 0 "dvitype.bat under umask 027"
[ "$(stat -c %a "$d/doc.typ")" = 640 ] || fail "doc.typ has mode $(stat -c %a "$d/doc.typ"), expected 640"

# A failing dvitype leaves its listing in doc.typ and no temporary file.
printf 'not a DVI file\n' > "$d/bad.dvi"
run_in "$d" "$KM_BIN/km_exec.bat" bt dvitype.bat bad
expect_failure "dvitype.bat on a file that is not a DVI file"
expect_output "see bad.typ" "dvitype.bat on a file that is not a DVI file"
expect_file "$d/bad.typ" "dvitype.bat on a file that is not a DVI file"
run_in "$d" "$KM_BIN/km_exec.bat" bt dvicopy.bat bad
expect_failure "dvicopy.bat on a file that is not a DVI file"
expect_grep "not a DVI file" "$d/bad.dvi" "dvicopy.bat on a file that is not a DVI file"
expect_listing "$d" doc.tex doc.dvi doc.log doc.fls doc.pdf doc.typ bad.dvi bad.typ

finish
