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
expect_listing "$d" arabe.tex arabe.dvi arabe.log arabe.aux arabe.fls arabe.pdf arabe.synctex.gz xxxxxxx.tex
cksum < "$d/arabe.tex" | cmp -s - "$T/arabe.sum" || fail "doarab.bat changed arabe.tex"
for text in '\arab{k1itAb0}' '\arab{s1alAm0}' '\arabpar{' '\latin{Paris}' '\beginL12\endL{}' '\kesh{}'; do
    expect_grep "$text" "$d/xxxxxxx.tex" "the filtered text"
done
expect_no_tex_error "$d/arabe.log" "composing the filtered arabe.tex"
expect_grep "kolmexar" "$d/arabe.log" "composing the filtered arabe.tex"

if [ "${KM_HAVE_PELKAR:-0}" = 1 ]; then
    # The letter codes, in a typewriter font, come out whole in the text.
    if pelkar_finds_fonts_itself; then
        run_in "$d" "$KM_BIN/km_exec.bat" ft pelkar.bat arabe
    else
        note "SKIPPED in part: this pelkar does not find fonts through kpathsea; pelkar.bat gets a TeXfonts of the user's"
        run_in "$d" env TeXfonts="$(dirname -- "$(kpsewhich cmr10.tfm)")" "$KM_BIN/km_exec.bat" ft pelkar.bat arabe
    fi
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
expect_listing "$h" "$name.tex" "$name.dvi" "$name.log" "$name.fls" "$name.pdf" xxxxxxx.tex
[ -z "$(find "$T" -name 'pwned*' -print)" ] || fail "a command hidden in a name ran"

# Links planted as the work file or as the results: each is replaced by the
# new file, the document and the files elsewhere stay as they were.
l=$T/links
mkdir "$l"
cp "$KM_SAMPLES/arabe.tex" "$l/"
printf 'a file elsewhere\n' > "$T/outside"
cp "$T/outside" "$T/outside.copy"
for link in "xxxxxxx.tex:arabe.tex" "xxxxxxx.tex:$T/outside" "xxxxxxx.tex:$T/nowhere" \
    "arabe.dvi:$T/outside" "arabe.log:$T/outside" "arabe.dvi:arabe.tex" "arabe.log:arabe.tex"; do
    what="doarab.bat with ${link%%:*} -> ${link#*:}"
    ln -s "${link#*:}" "$l/${link%%:*}"
    run_in "$l" "$KM_BIN/km_exec.bat" bt doarab.bat '&latex' xxxxxxx arabe
    expect_rc 0 "$what"
    expect_unchanged "$l/arabe.tex" "$KM_SAMPLES/arabe.tex" "$what"
    expect_unchanged "$T/outside" "$T/outside.copy" "$what"
    expect_no_file "$T/nowhere" "$what"
    for f in xxxxxxx.tex arabe.dvi arabe.log; do
        expect_regular "$l/$f" "$what"
    done
    expect_grep '\arab{k1itAb0}' "$l/xxxxxxx.tex" "$what"
    expect_listing "$l" arabe.tex arabe.dvi arabe.log arabe.aux arabe.fls arabe.pdf arabe.synctex.gz xxxxxxx.tex
    rm -f "$l/xxxxxxx.tex" "$l/arabe.dvi" "$l/arabe.log"
done

# The document reached through the work file's name: refused, since the
# filtered text would take the document's place.
mv "$l/arabe.tex" "$l/xxxxxxx.tex"
ln -s xxxxxxx.tex "$l/arabe.tex"
run_in "$l" "$KM_BIN/km_exec.bat" bt doarab.bat '&latex' xxxxxxx arabe
expect_failure "a document that is a link to xxxxxxx.tex"
expect_output "is the work file xxxxxxx.tex under another name" "a document that is a link to xxxxxxx.tex"
expect_unchanged "$l/xxxxxxx.tex" "$KM_SAMPLES/arabe.tex" "a document that is a link to xxxxxxx.tex"
rm -f "$l"/arabe.*
mv "$l/xxxxxxx.tex" "$l/arabe.tex"

# A work file that is neither a regular file nor a link: refused at once
# (a FIFO is never opened, so nothing waits), and left as it is.
mkfifo "$l/xxxxxxx.tex"
run_in "$l" "$KM_BIN/km_exec.bat" bt doarab.bat '&plain' xxxxxxx arabe
expect_failure "xxxxxxx.tex a FIFO"
expect_output "xxxxxxx.tex is not a regular file" "xxxxxxx.tex a FIFO"
[ -p "$l/xxxxxxx.tex" ] || fail "xxxxxxx.tex a FIFO: the FIFO was replaced"
expect_listing "$l" arabe.tex xxxxxxx.tex
rm -f "$l/xxxxxxx.tex"
mkdir "$l/xxxxxxx.tex"
run_in "$l" "$KM_BIN/km_exec.bat" bt doarab.bat '&plain' xxxxxxx arabe
expect_failure "xxxxxxx.tex a directory"
expect_output "xxxxxxx.tex is not a regular file" "xxxxxxx.tex a directory"
[ -d "$l/xxxxxxx.tex" ] || fail "xxxxxxx.tex a directory: the directory was replaced"
expect_listing "$l" arabe.tex xxxxxxx.tex
rmdir "$l/xxxxxxx.tex"

# tavrelin -utf8 exactly for a document in UTF-8 that holds a character
# beyond ASCII; byte mode for ASCII, Latin-1 and anything else that is not
# valid UTF-8. A stand-in tavrelin, found first, records its arguments.
s=$T/stand-in
mkdir "$s"
cat > "$s/tavrelin" <<'STANDIN'
#!/bin/sh
for a in "$@"; do printf '[%s]' "$a"; done > "$KM_RECORD"
cat > /dev/null
printf '%s\n' '\bye'
STANDIN
chmod +x "$s/tavrelin"
u=$T/utf8
mkdir "$u"
while read -r want text; do
    [ -n "$want" ] || continue
    printf "$text" > "$u/doc.tex"
    rm -f "$T/record"
    run_in "$u" env KOLMEX_BIN_DIR="$s" KM_RECORD="$T/record" "$KM_BIN/km_exec.bat" bt doarab.bat '&plain' xxxxxxx doc
    expect_rc 0 "doarab.bat on $text"
    case $want in
        utf8) want='[-utf8]' ;;
        bytes) want='' ;;
    esac
    [ -f "$T/record" ] && [ "$(cat "$T/record")" = "$want" ] ||
        fail "doarab.bat on $text: tavrelin got the arguments '$(cat "$T/record" 2>/dev/null)', expected '$want'"
done <<'EOF_CASES'
bytes plain ASCII text\n\\bye\n
bytes \n
utf8  caf\303\251\n
utf8  \303\217kitAb\303\217\n
utf8  Arabic letters \331\203\330\252\330\247\330\250\n
utf8  no line end \342\202\254
utf8  a NUL \000 and caf\303\251\n
bytes Latin-1 caf\351\n
bytes Latin-1 escape \317kitAb\317\n
bytes caf\303\251 then a stray \377\n
bytes a cut character caf\303\n
bytes overlong \300\251\n
bytes a surrogate \355\240\200\n
bytes beyond U+10FFFF \364\220\200\200\n
EOF_CASES
# The sample itself is Latin-1.
cp "$KM_SAMPLES/arabe.tex" "$u/"
run_in "$u" env KOLMEX_BIN_DIR="$s" KM_RECORD="$T/record" "$KM_BIN/km_exec.bat" bt doarab.bat '&latex' xxxxxxx arabe
[ "$(cat "$T/record")" = '' ] || fail "doarab.bat passed $(cat "$T/record") for the Latin-1 sample"

# Composer (km_exec.bat with tex or tex--xet) on a UTF-8 document typed with
# Arabic letters filters it first, as doarab.bat does; any other document
# goes to TeX as it is. The stand-in tavrelin records its arguments.
while read -r want program text; do
    [ -n "$want" ] || continue
    printf "$text" > "$u/doc.tex"
    rm -f "$T/record" "$u/xxxxxxx.tex"
    run_in "$u" env KOLMEX_BIN_DIR="$s" KM_RECORD="$T/record" "$KM_BIN/km_exec.bat" ft "$program" '&plain' doc
    what="km_exec.bat ft $program on $text"
    case $want in
        filtered)
            expect_rc 0 "$what"
            expect_output "holds Arabic script" "$what"
            [ "$(cat "$T/record" 2>/dev/null)" = '[-utf8]' ] || fail "$what: tavrelin was not run with -utf8"
            expect_file "$u/xxxxxxx.tex" "$what"
            expect_grep "(./xxxxxxx.tex" "$u/doc.log" "$what" ;;
        direct)
            expect_no_output "holds Arabic script" "$what"
            expect_no_file "$T/record" "$what"
            expect_no_file "$u/xxxxxxx.tex" "$what"
            expect_grep "(./doc.tex" "$u/doc.log" "$what" ;;
    esac
done <<'EOF_CASES'
filtered tex      alef \330\247 in a line\n\\bye\n
filtered tex--xet kaf \331\203 and yeh \331\212\n\\bye\n
filtered tex      Persian peh \331\276\n\\bye\n
filtered tex      Arabic-Indic digit \331\244\n\\bye\n
direct   tex      caf\303\251 only\n\\bye\n
direct   tex      plain ASCII\n\\bye\n
direct   tex      Latin-1 \330\247 then \377\n\\bye\n
direct   tex      Hebrew alef \327\220\n\\bye\n
EOF_CASES

# With the real tavrelin (one that reads UTF-8): the filtered text of a
# UTF-8 document is the UTF-8 form of the filtered text of the same
# document in Latin-1.
if tavrelin_reads_utf8; then
    printf 'Caf\351 \317kitAb\317 et \317\317salAm\317\317 \340 Paris.\n\\bye\n' > "$u/latin1.tex"
    iconv -f ISO-8859-1 -t UTF-8 < "$u/latin1.tex" > "$u/utf8.tex"
    run_in "$u" "$KM_BIN/km_exec.bat" bt doarab.bat '&plain' xxxxxxx latin1
    expect_rc 0 "doarab.bat on a Latin-1 document"
    expect_grep '\arab{k1itAb0}' "$u/xxxxxxx.tex" "doarab.bat on a Latin-1 document"
    iconv -f ISO-8859-1 -t UTF-8 < "$u/xxxxxxx.tex" > "$T/latin1.filtered"
    run_in "$u" "$KM_BIN/km_exec.bat" bt doarab.bat '&plain' xxxxxxx utf8
    expect_rc 0 "doarab.bat on a UTF-8 document"
    expect_output "-utf8" "doarab.bat on a UTF-8 document"
    cmp -s "$T/latin1.filtered" "$u/xxxxxxx.tex" ||
        fail "the filtered UTF-8 document is not the UTF-8 form of the filtered Latin-1 one"
else
    note "SKIPPED: this tavrelin has no -utf8 (no --version); the real UTF-8 filtering is not checked"
fi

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
