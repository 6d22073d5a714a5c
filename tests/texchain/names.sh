#!/bin/sh
# Hostile names: quotes, $, ;, *, &, parentheses, backquotes, command
# substitutions and a leading "-", in the document's directory and in its
# base name. Composing and every TeX Live tool do what they should with the
# file of that name, and nothing else: no command hidden in a name runs, no
# name becomes an option, no other file is written. Names TeX cannot read
# are refused before anything runs; a blank splits a name into two words.
. "$(dirname -- "$0")/testlib.sh"

# Each name below carries shell code that, if a script ran it, would create
# a file named pwned in the current directory.
dir_name="-d i'r\$(date>pwned);*&x"
mkdir "$T/$dir_name"
d=$T/$dir_name

check_no_injection() {
    if [ -n "$(find "$T" -name 'pwned*' -print)" ]; then
        fail "$1: a command hidden in a name ran"
        find "$T" -name 'pwned*' -print
    fi
}

latex_doc='\documentclass{article}
\begin{document}
Index: alpha\index{alpha} and a citation \cite{knuth}.
\bibliographystyle{plain}
\bibliography{kmrefs}
\end{document}'
plain_doc='Hostile names compose too.
\bye'

for name in "-n'a\$(date>pwned)\`date>pwned2\`;x*" "é;\$-&(x)\$" "a.b'c"; do
    what="name $name"
    mkdir "$d/w"
    printf '%s\n' "$plain_doc" > "$d/w/$name.tex"

    run_in "$d/w" "$KM_BIN/km_exec.bat" bt tex '&plain' "$name"
    expect_rc 0 "$what: plain TeX"
    expect_listing "$d/w" "$name.tex" "$name.dvi" "$name.log"
    expect_grep "Hostile names compose too." "$d/w/$name.tex" "$what: the document is unchanged"

    run_in "$d/w" "$KM_BIN/km_exec.bat" fx tex--xet '&plain' "$name"
    expect_rc 0 "$what: plain TeX--XeT and French"

    run_in "$d/w" "$KM_BIN/km_exec.bat" bt dvitype.bat "$name"
    expect_rc 0 "$what: dvitype.bat"
    expect_grep "beginning of page 1" "$d/w/$name.typ" "$what: dvitype.bat"

    cp "$d/w/$name.dvi" "$T/before.dvi"
    run_in "$d/w" "$KM_BIN/km_exec.bat" bt dvicopy.bat "$name"
    expect_rc 0 "$what: dvicopy.bat"
    expect_listing "$d/w" "$name.tex" "$name.dvi" "$name.log" "$name.typ"
    # The copy is a DVI file of the same page (dvicopy rewrites the comment).
    run_in "$d/w" dvitype "./$name.dvi"
    expect_output "beginning of page 1" "$what: the DVI file written by dvicopy"
    cmp -s "$T/before.dvi" "$d/w/$name.dvi" && fail "$what: dvicopy.bat left $name.dvi as it was"

    rm -f "$d/w/$name".*
    printf '%s\n' "$latex_doc" > "$d/w/$name.tex"
    printf '%s\n' '@book{knuth, author={Donald E. Knuth}, title={The {\TeX}book},' \
        ' publisher={Addison-Wesley}, year=1984}' > "$d/w/kmrefs.bib"
    printf '%s\n' '\indexentry{alpha}{1}' > "$d/w/$name.idx"
    run_in "$d/w" "$KM_BIN/km_exec.bat" ft tex '&latex' "$name"
    expect_rc 0 "$what: LaTeX"
    run_in "$d/w" "$KM_BIN/km_exec.bat" ft bibtex.exe "$name"
    expect_rc 0 "$what: bibtex.exe"
    expect_grep '\bibitem{knuth}' "$d/w/$name.bbl" "$what: bibtex.exe"
    run_in "$d/w" "$KM_BIN/km_exec.bat" ft makeindx.exe "$name"
    expect_rc 0 "$what: makeindx.exe"
    expect_grep '\item alpha' "$d/w/$name.ind" "$what: makeindx.exe"
    expect_listing "$d/w" "$name.tex" "$name.dvi" "$name.log" "$name.aux" \
        "$name.idx" "$name.bbl" "$name.blg" "$name.ind" "$name.ilg" kmrefs.bib

    check_no_injection "$what"
    rm -rf "$d/w"
done

# Names TeX cannot read: refused with a clear message, nothing written.
mkdir "$d/w"
for name in 'q"x' 'p%c' 'a{b' 'back\slash' 't~x' 'a$HOME' 'a${HOME}b' '$1'; do
    printf '%s\n' "$plain_doc" > "$d/w/$name.tex"
    run_in "$d/w" "$KM_BIN/km_exec.bat" bt tex '&plain' "$name"
    expect_failure "unreadable name $name"
    expect_output "TeX cannot read a file whose name holds" "unreadable name $name"
    check_no_injection "unreadable name $name"
    expect_listing "$d/w" "$name.tex"
    rm -f "$d/w/$name.tex"
done

# A name with a blank reaches the script as two words, as on DOS: the
# first is the document, the second is reported and ignored.
printf '%s\n' "$plain_doc" > "$d/w/my.tex"
printf '%s\n' "$plain_doc" > "$d/w/my doc.tex"
run_in "$d/w" "$KM_BIN/km_exec.bat" bt tex '&plain' my doc
expect_rc 0 "a name split by a blank"
expect_output "ignoring the extra word(s) after the document's name: doc" "a name split by a blank"
expect_listing "$d/w" "my.tex" "my doc.tex" "my.dvi" "my.log"

# A program name with a directory is never run, whatever it names.
printf '%s\n' '#!/bin/sh' 'date > pwned' > "$d/w/evil.bat"
chmod +x "$d/w/evil.bat"
for program in ./evil.bat "$d/w/evil.bat" ../w/evil.bat evil.bat; do
    run_in "$d/w" "$KM_BIN/km_exec.bat" bt "$program"
    expect_failure "the program $program"
done
check_no_injection "scripts named with a directory or from the document's directory"

# A tool script of the user's own in the KOLMEX directory replaces the
# suite's, as kolmex itself looks there first; but a KOLMEX that is the
# document's directory (or relative) is not searched.
k="$T/kolmex dir;\$x"
mkdir "$k"
printf '%s\n' '#!/bin/sh' 'printf "own dvitype.bat: %s\n" "$*"' > "$k/dvitype.bat"
chmod +x "$k/dvitype.bat"
run_in "$d/w" env KOLMEX="$k" "$KM_BIN/km_exec.bat" bt dvitype.bat my
expect_rc 0 "a dvitype.bat in the KOLMEX directory"
expect_output "own dvitype.bat: my" "a dvitype.bat in the KOLMEX directory"
printf '%s\n' '#!/bin/sh' 'date > pwned' > "$d/w/pelkar.bat"
chmod +x "$d/w/pelkar.bat"
run_in "$d/w" env KOLMEX="$d/w" "$KM_BIN/km_exec.bat" bt pelkar.bat my
run_in "$d/w" env KOLMEX=. "$KM_BIN/km_exec.bat" bt pelkar.bat my
run_in "$d/w" env KOLMEX=w "$KM_BIN/km_exec.bat" bt pelkar.bat my
check_no_injection "a KOLMEX directory that is the document's directory"
rm -f "$d/w/pelkar.bat"

# A PATH that names the document's directory (empty, "." or relative
# entries) does not make the scripts run programs from there.
printf '%s\n' '#!/bin/sh' 'date > pwned' > "$d/w/tex"
printf '%s\n' '#!/bin/sh' 'date > pwned' > "$d/w/kpsewhich"
chmod +x "$d/w/tex" "$d/w/kpsewhich"
run_in "$d/w" env PATH=":.:w:$PATH" "$KM_BIN/km_exec.bat" bt tex '&plain' my
expect_rc 0 "a PATH naming the document's directory"
check_no_injection "a PATH naming the document's directory"

finish
