#!/bin/sh
# One Composer builds the whole document: through the installed km_exec.bat
# and doarab.bat with the real TeX Live, TeX runs as often as the document
# needs, with BibTeX and MakeIndex between the runs, and the PDF file is
# made beside the DVI file with every font embedded. Also: nothing changed,
# no TeX run; a TeX error ends the build; two builds of one document take
# turns; links and files planted under the results' names; \write18.
. "$(dirname -- "$0")/testlib.sh"

for p in pdftotext pdffonts; do
    command -v "$p" >/dev/null 2>&1 || { fail "$p is needed (Debian package poppler-utils)"; finish; }
done
A=$(printf '\317')   # tavrelin's default Arabic escape, 0xCF

# expect_pdf_fonts_embedded PDF WHAT: pdffonts lists fonts, all embedded.
expect_pdf_fonts_embedded() {
    pdffonts "$1" > "$T/fonts" 2>&1 || { fail "$2: pdffonts cannot read $1"; return; }
    [ "$(sed '1,2d' "$T/fonts" | wc -l)" -ge 1 ] || fail "$2: $1 lists no font"
    if sed '1,2d' "$T/fonts" | awk '{ if ($(NF-4) != "yes") bad = 1 } END { exit !bad }'; then
        fail "$2: a font of $1 is not embedded:"
        sed 's/^/   | /' "$T/fonts"
    fi
}

# expect_article_pdf PDF WHAT: the sample article's PDF shows the resolved
# citations, the bibliography, the index and the table of contents.
expect_article_pdf() {
    pdftotext -layout "$1" "$T/text" 2>/dev/null || { fail "$2: pdftotext cannot read $1"; return; }
    for text in "Table des mati" "1 Introduction" "2 Les outils" \
        "Donald Knuth [1]" "Leslie Lamport [2]" "[3]" \
        "rences" "The TEXbook" "Oren Patashnik" \
        "Index" "MakeIndex, 1" "PDF, 1" "La section 2" ; do
        expect_grep "$text" "$T/text" "$2: the PDF's text"
    done
    expect_no_grep "[?]" "$T/text" "$2: the PDF's text"
    expect_no_grep "??" "$T/text" "$2: the PDF's text"
    expect_pdf_fonts_embedded "$1" "$2"
}

# runs_in_output: the number of TeX runs the last build made.
runs_in_output() {
    grep -c '^==> TeX run ' "$out"
}

# The LaTeX article: one call builds all of it.
d=$T/article
mkdir "$d"
cp "$KM_SAMPLES/article.tex" "$KM_SAMPLES/article.bib" "$d/"
run_in "$d" "$KM_BIN/km_exec.bat" ft tex '&latex' article
expect_rc 0 "building the article"
expect_output "bibtex ./article" "building the article"
expect_output "makeindex -o ./article.ind" "building the article"
expect_output "article.tex composed in" "building the article"
expect_no_tex_error "$d/article.log" "building the article"
expect_article_pdf "$d/article.pdf" "the article"
expect_listing "$d" article.tex article.bib article.aux article.toc article.idx article.ind \
    article.ilg article.bbl article.blg article.dvi article.log article.fls article.pdf article.synctex.gz
[ "$(runs_in_output)" -le 5 ] || fail "the article took more than 5 TeX runs"
# SyncTeX names the document itself, not the build directory's link.
gzip -d -c "$d/article.synctex.gz" | grep -q "^Input:[0-9]*:$d/\(\./\)\{0,1\}article.tex\$" ||
    fail "article.synctex.gz does not name $d/article.tex"

# Nothing changed: no TeX run, and the terminal says so.
cp "$d/article.pdf" "$T/article.pdf.first"
log_inode=$(stat -c %i "$d/article.log")
run_in "$d" "$KM_BIN/km_exec.bat" ft tex '&latex' article
expect_rc 0 "the second build"
# Still one new, complete N.log per build, for whoever watches the directory.
[ "$(stat -c %i "$d/article.log")" != "$log_inode" ] || fail "the second build put no new article.log"
expect_grep "Output written on article.dvi" "$d/article.log" "the second build"
expect_output "article.tex is up to date" "the second build"
[ "$(runs_in_output)" -eq 0 ] || fail "the second build ran TeX"
cmp -s "$d/article.pdf" "$T/article.pdf.first" || fail "the second build changed article.pdf"
# Another language is another build; a changed database reruns BibTeX,
# and TeX only when the bibliography changed.
run_in "$d" "$KM_BIN/km_exec.bat" bt tex '&latex' article
expect_rc 0 "the article with Babel"
[ "$(runs_in_output)" -ge 1 ] || fail "changing the language ran no TeX"
sed 's/Oren Patashnik/Oren P. Patashnik/' "$d/article.bib" > "$T/bib" && cat "$T/bib" > "$d/article.bib"
run_in "$d" "$KM_BIN/km_exec.bat" bt tex '&latex' article
expect_rc 0 "the article with a changed database"
expect_output "bibtex ./article" "the article with a changed database"
pdftotext "$d/article.pdf" "$T/text"
expect_grep "Oren P. Patashnik" "$T/text" "the article with a changed database"

# The same article with an Arabic passage, through doarab.bat: the same
# bibliography, index and table of contents, under the job name article.
a=$T/arabic
mkdir "$a"
cp "$KM_SAMPLES/article.bib" "$a/"
sed "s/^\\\\section{Le r\\\\'esultat}/&\\n${A}kitAb${A} ${A}${A}salAm${A}${A}/" "$KM_SAMPLES/article.tex" > "$a/article.tex"
grep -q "${A}kitAb" "$a/article.tex" || fail "the Arabic passage was not added to the article"
run_in "$a" "$KM_BIN/km_exec.bat" ft doarab.bat '&latex' xxxxxxx article
expect_rc 0 "the article with Arabic through doarab.bat"
expect_no_tex_error "$a/article.log" "the article with Arabic"
expect_article_pdf "$a/article.pdf" "the article with Arabic"
grep -q -E 'ae_Furat|Nazli' "$T/fonts" || fail "the article with Arabic: no Arabic font in article.pdf"
expect_grep '\arab{k1itAb0}' "$a/xxxxxxx.tex" "the article with Arabic"
# The log names the filtered text in TeX's parentheses.
expect_grep "(./xxxxxxx.tex" "$a/article.log" "the article with Arabic"
expect_listing "$a" article.tex article.bib article.aux article.toc article.idx article.ind \
    article.ilg article.bbl article.blg article.dvi article.log article.fls article.pdf \
    article.synctex.gz xxxxxxx.tex
gzip -d -c "$a/article.synctex.gz" | grep -q "^Input:[0-9]*:$a/article.tex\$" ||
    fail "the Arabic route's SyncTeX data does not name $a/article.tex"
expect_output "article.tex composed in" "the article with Arabic"
run_in "$a" "$KM_BIN/km_exec.bat" ft doarab.bat '&latex' xxxxxxx article
expect_output "article.tex is up to date" "the article with Arabic, again"

# A UTF-8 document typed in Arabic script: one Composer filters it and
# builds it like the rest (with a tavrelin that reads Arabic script).
printf '\331\203\330\252\330\247\330\250\n' > "$T/script.in"
if "$KM_PROGRAMS/tavrelin" -utf8 < "$T/script.in" 2>/dev/null | grep -q '\\arab'; then
    s=$T/script
    mkdir "$s"
    cp "$KM_SAMPLES/article.bib" "$s/"
    sed "s/^\\\\section{Le r\\\\'esultat}/&\\n$(cat "$T/script.in") \\\\cite{knuth-texbook}/" \
        "$KM_SAMPLES/article.tex" > "$s/article.tex"
    grep -q "$(cat "$T/script.in")" "$s/article.tex" || fail "the Arabic script was not added to the article"
    run_in "$s" "$KM_BIN/km_exec.bat" ft tex '&latex' article
    expect_rc 0 "Composer on the article typed with Arabic script"
    expect_output "holds Arabic script" "Composer on the article typed with Arabic script"
    expect_grep '\arab{k1tAb0} \cite{knuth-texbook}' "$s/xxxxxxx.tex" "Composer on the article typed with Arabic script"
    expect_article_pdf "$s/article.pdf" "the article typed with Arabic script"
    grep -q -E 'ae_Furat|Nazli' "$T/fonts" || fail "the article typed with Arabic script: no Arabic font in article.pdf"
else
    note "SKIPPED: this tavrelin does not read Arabic script with -utf8; Composer's filtering is checked with a stand-in (doarab.sh)"
fi

# A plain TeX document with its own bibliography and index: BibTeX and
# MakeIndex run, and TeX again to read what they wrote.
p=$T/plain
mkdir "$p"
cp "$KM_SAMPLES/article.bib" "$p/"
cat > "$p/plain.tex" <<'EOF'
\newwrite\kmaux \immediate\openout\kmaux=\jobname.aux
\immediate\write\kmaux{\string\citation{knuth-texbook}}
\immediate\write\kmaux{\string\bibdata{article}}
\immediate\write\kmaux{\string\bibstyle{plain}}
\immediate\closeout\kmaux
\newwrite\kmidx \immediate\openout\kmidx=\jobname.idx
\immediate\write\kmidx{\string\indexentry{plainentry}{1}}
\immediate\closeout\kmidx
\let\kmend=\end \def\bye{\par\vfill\supereject\kmend}
\def\begin#1{\csname km#1\endcsname}\def\end#1{\par}
\def\kmthebibliography#1{}\def\kmtheindex{}
\def\bibitem#1{\par Cited: }\def\newblock{ }\def\em{\it}\def\item{\par Entry: }
\def\TeX{TeX}
\openin1=\jobname.bbl \ifeof1 \message{KMNOBBL}\else\closein1 \input \jobname.bbl \fi
\openin1=\jobname.ind \ifeof1 \message{KMNOIND}\else\closein1 \input \jobname.ind \fi
\bye
EOF
run_in "$p" "$KM_BIN/km_exec.bat" ft tex '&plain' plain
expect_rc 0 "a plain TeX document with a bibliography and an index"
[ "$(runs_in_output)" -eq 2 ] || fail "the plain TeX document took $(runs_in_output) TeX runs, expected 2"
pdftotext "$p/plain.pdf" "$T/text"
expect_grep "Cited: Donald E. Knuth" "$T/text" "the plain TeX document's bibliography"
expect_grep "Entry: plainentry, 1" "$T/text" "the plain TeX document's index"

# No private cache (neither XDG_CACHE_HOME nor HOME): a build directory for
# this build alone, removed at its end.
o=$T/nocache
mkdir "$o" "$T/tmp"
cp "$KM_SAMPLES/article.tex" "$KM_SAMPLES/article.bib" "$o/"
run_in "$o" env -u HOME -u XDG_CACHE_HOME TMPDIR="$T/tmp" "$KM_BIN/km_exec.bat" ft tex '&latex' article
expect_rc 0 "a build without a cache directory"
expect_output "this build starts from nothing" "a build without a cache directory"
expect_article_pdf "$o/article.pdf" "a build without a cache directory"
expect_listing "$T/tmp"

# A TeX error ends the build at that run: no BibTeX, MakeIndex or rerun,
# no PDF file, and the log tells where.
e=$T/error
mkdir "$e"
cp "$KM_SAMPLES/article.bib" "$e/"
sed 's/^\\section{Les outils}/\\undefinedcommand &/' "$KM_SAMPLES/article.tex" > "$e/article.tex"
run_in "$e" "$KM_BIN/km_exec.bat" ft tex '&latex' article
expect_failure "a build with an error"
[ "$(runs_in_output)" -eq 1 ] || fail "a build with an error made $(runs_in_output) TeX runs"
expect_no_output "bibtex ./article" "a build with an error"
expect_no_output "makeindex -o" "a build with an error"
expect_output "TeX stopped with an error in run 1" "a build with an error"
expect_grep "Undefined control sequence" "$e/article.log" "a build with an error"
expect_no_file "$e/article.pdf" "a build with an error"
# After the fix, the build goes on from there.
cp "$KM_SAMPLES/article.tex" "$e/article.tex"
run_in "$e" "$KM_BIN/km_exec.bat" ft tex '&latex' article
expect_rc 0 "the build after the fix"
expect_article_pdf "$e/article.pdf" "the build after the fix"

# A document that never settles is reported as such after 5 TeX runs.
n=$T/unsettled
mkdir "$n"
printf '%s\n' '\documentclass{article}' '\providecommand\kmruns{0}' '\begin{document}' \
    '\makeatletter\immediate\write\@auxout{\string\gdef\string\kmruns{\the\numexpr\kmruns+1}}\makeatother' \
    'Runs: \kmruns.' '\end{document}' > "$n/moving.tex"
run_in "$n" "$KM_BIN/km_exec.bat" bt tex '&latex' moving
expect_rc 0 "a document that never settles"
[ "$(runs_in_output)" -eq 5 ] || fail "a document that never settles: $(runs_in_output) TeX runs, expected 5"
expect_output "moving.tex did not settle after 5 TeX runs" "a document that never settles"

# Two builds of one document at the same time: both end with the right
# result, the one that waited says so.
c=$T/concurrent
mkdir "$c"
cp "$KM_SAMPLES/article.tex" "$KM_SAMPLES/article.bib" "$c/"
(cd "$c" && exec timeout 120 "$KM_BIN/km_exec.bat" ft tex '&latex' article) </dev/null >"$T/one" 2>&1 &
one=$!
(cd "$c" && exec timeout 120 "$KM_BIN/km_exec.bat" ft tex '&latex' article) </dev/null >"$T/two" 2>&1 &
two=$!
rc1=0 rc2=0
wait "$one" || rc1=$?
wait "$two" || rc2=$?
[ "$rc1" -eq 0 ] && [ "$rc2" -eq 0 ] || fail "two builds at once: exit statuses $rc1 and $rc2"
expect_article_pdf "$c/article.pdf" "two builds at once"
expect_no_tex_error "$c/article.log" "two builds at once"
# The lock, held here, makes a build of the document wait (and say so) and
# leaves a build of another document alone.
lock=$(grep -l -x -F "$(cd "$c" && pwd -P)/article.tex" "$XDG_CACHE_HOME"/kolmex/builds/*/document 2>/dev/null | head -n 1)
lock=${lock%/document}/lock
if [ -f "$lock" ]; then
    mkfifo "$T/release"
    flock "$lock" sh -c 'echo held > "$1"; read -r _ < "$2"' sh "$T/held" "$T/release" &
    holder=$!
    tries=0
    while [ ! -s "$T/held" ] && [ "$tries" -lt 600 ]; do sleep 0.1; tries=$((tries + 1)); done
    cp "$KM_SAMPLES/lettre.tex" "$c/"
    run_in "$c" "$KM_BIN/km_exec.bat" ft tex '&latex' lettre
    expect_rc 0 "another document while the article's build is running"
    expect_no_output "waiting" "another document while the article's build is running"
    (cd "$c" && exec timeout 120 "$KM_BIN/km_exec.bat" ft tex '&latex' article) </dev/null >"$T/waiter" 2>&1 &
    waiter=$!
    tries=0
    while ! grep -q "another build of article.tex is running; waiting" "$T/waiter" && [ "$tries" -lt 600 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    grep -q "waiting" "$T/waiter" || fail "a build of a document being built does not say that it waits"
    kill -0 "$waiter" 2>/dev/null || fail "a build of a document being built did not wait"
    echo > "$T/release"
    wait "$holder" || true
    rcw=0
    wait "$waiter" || rcw=$?
    [ "$rcw" -eq 0 ] || fail "the build that waited: exit status $rcw"
    grep -q "up to date" "$T/waiter" || fail "the build that waited did not find the document up to date"
else
    fail "no build directory of $c/article.tex under $XDG_CACHE_HOME/kolmex/builds"
fi

# Links planted under every result's name: each is replaced by a regular
# file, its target stays as it was; files planted under the names the build
# reads back (N.aux, N.bbl, N.ind, N.toc) are never read.
l=$T/links
mkdir "$l"
cp "$KM_SAMPLES/article.tex" "$KM_SAMPLES/article.bib" "$l/"
printf 'a file elsewhere\n' > "$T/outside"
cp "$T/outside" "$T/outside.copy"
results="dvi log aux toc idx ind ilg bbl blg pdf synctex.gz fls"
for ext in $results; do
    ln -s "$T/outside" "$l/article.$ext"
done
ln -s "$T/outside" "$l/xxxxxxx.aux"
run_in "$l" "$KM_BIN/km_exec.bat" ft tex '&latex' article
expect_rc 0 "links under the results' names"
expect_unchanged "$T/outside" "$T/outside.copy" "links under the results' names"
for ext in $results; do
    expect_regular "$l/article.$ext" "links under the results' names"
done
expect_article_pdf "$l/article.pdf" "links under the results' names"
rm -f "$l/xxxxxxx.aux"
m=$T/planted
mkdir "$m"
cp "$KM_SAMPLES/article.tex" "$KM_SAMPLES/article.bib" "$m/"
for ext in aux toc bbl ind lof lot; do
    printf '%s\n' '\typeout{KMPLANTED}\gdef\kmplanted{}' > "$m/article.$ext"
done
printf '%s\n' '\typeout{KMPLANTED}' > "$m/xxxxxxx.aux"
run_in "$m" "$KM_BIN/km_exec.bat" ft tex '&latex' article
expect_rc 0 "files planted under the read-back names"
expect_no_grep "KMPLANTED" "$m/article.log" "files planted under the read-back names"
expect_no_output "KMPLANTED" "files planted under the read-back names"
expect_article_pdf "$m/article.pdf" "files planted under the read-back names"
# The Arabic route: the planted work file's companions are not read either.
printf '%s\n' "${A}kitAb${A}" '\bye' > "$m/parab.tex"
printf '%s\n' '\message{KMPLANTED}' > "$m/parab.bbl"
run_in "$m" "$KM_BIN/km_exec.bat" bt doarab.bat '&plain' xxxxxxx parab
expect_rc 0 "doarab.bat with planted files"
expect_no_grep "KMPLANTED" "$m/parab.log" "doarab.bat with planted files"
expect_no_file "$m/xxxxxxx.log" "doarab.bat leaves no other work file"
expect_no_file "$m/xxxxxxx.dvi" "doarab.bat leaves no other work file"

# \write18: off unless the settings turn it on.
w=$T/write18
mkdir "$w"
printf '%s\n' '\documentclass{article}\begin{document}' \
    '\immediate\write18{touch kmshell}\immediate\write18{kpsewhich -var-value=TEXMFHOME}' \
    'Shell.\end{document}' > "$w/shell.tex"
run_in "$w" "$KM_BIN/km_exec.bat" bt tex '&latex' shell
expect_rc 0 "a document that tries \\write18"
expect_output "-no-shell-escape" "a document that tries \\write18"
[ -z "$(find "$T" -name 'kmshell')" ] || fail "\\write18 ran a command"
expect_grep "runsystem(touch kmshell)...disabled" "$w/shell.log" "a document that tries \\write18"
expect_grep "runsystem(kpsewhich -var-value=TEXMFHOME)...disabled" "$w/shell.log" "a document that tries \\write18"
run_in "$w" env KOLMEX_SHELL_ESCAPE=restricted "$KM_BIN/km_exec.bat" bt tex '&latex' shell
expect_rc 0 "\\write18 with restricted shell escape turned on"
expect_grep "runsystem(kpsewhich -var-value=TEXMFHOME)...executed" "$w/shell.log" "restricted shell escape"
expect_no_file "$w/kmshell" "\\write18 with restricted shell escape turned on"

finish
