#!/bin/sh
# Hostile names: quotes, $, ;, *, &, parentheses, backquotes, command
# substitutions and a leading "-", in the document's directory and in its
# base name. Composing and every TeX Live tool do what they should with the
# file of that name, and nothing else: no command hidden in a name runs, no
# name becomes an option, no other file is written. Names TeX cannot read
# are refused before anything runs, and so are names with a blank.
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
    expect_listing "$d/w" "$name.tex" "$name.dvi" "$name.log" "$name.fls" "$name.pdf"
    expect_grep "Hostile names compose too." "$d/w/$name.tex" "$what: the document is unchanged"

    run_in "$d/w" "$KM_BIN/km_exec.bat" fx tex--xet '&plain' "$name"
    expect_rc 0 "$what: plain TeX--XeT and French"

    run_in "$d/w" "$KM_BIN/km_exec.bat" bt dvitype.bat "$name"
    expect_rc 0 "$what: dvitype.bat"
    expect_grep "beginning of page 1" "$d/w/$name.typ" "$what: dvitype.bat"

    cp "$d/w/$name.dvi" "$T/before.dvi"
    run_in "$d/w" "$KM_BIN/km_exec.bat" bt dvicopy.bat "$name"
    expect_rc 0 "$what: dvicopy.bat"
    expect_listing "$d/w" "$name.tex" "$name.dvi" "$name.log" "$name.typ" "$name.fls" \
        "$name.pdf" "$name.synctex.gz"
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
        "$name.idx" "$name.bbl" "$name.blg" "$name.ind" "$name.ilg" kmrefs.bib \
        "$name.fls" "$name.pdf" "$name.synctex.gz"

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

# A name with a blank, whether it arrives as one word or split into words
# at the blank: refused by every script with a clear message, before
# anything runs, also when the first word names another document.
printf '%s\n' "$plain_doc" > "$d/w/my.tex"
printf '%s\n' "$plain_doc" > "$d/w/my doc.tex"
printf '%s\n' "$plain_doc" > "$d/w/a.tex"
printf '%s\n' "$plain_doc" > "$d/w/a b.tex"
printf '%s\n' "$plain_doc" > "$d/w/a	b.tex"
tab=$(printf '\t')
for program in "tex &plain" "tex--xet &latex" "pelkar.bat" "dvitype.bat" "dvicopy.bat" \
    "makeindx.exe" "bibtex.exe" "doarab.bat &plain xxxxxxx" "doarab.bat xxxxxxx"; do
    for words in "my|doc" "a b" "a${tab}b" "a b|" "a|b|c"; do
        # The words of the program, then the name's words (split at "|").
        # shellcheck disable=SC2086  # the program's words are meant to split
        set -- $program
        rest=$words
        while :; do
            set -- "$@" "${rest%%|*}"
            case $rest in *'|'*) rest=${rest#*|} ;; *) break ;; esac
        done
        what="km_exec.bat bt $program with the name $(printf '%s' "$words" | tr '|' ' ')"
        run_in "$d/w" "$KM_BIN/km_exec.bat" bt "$@"
        expect_failure "$what"
        expect_output "a document name must not hold a blank" "$what"
        expect_listing "$d/w" my.tex "my doc.tex" a.tex "a b.tex" "a${tab}b.tex"
    done
done
run_in "$d/w" "$KM_BIN/doarab.bat" xxxxxxx a b
expect_failure "doarab.bat xxxxxxx a b"
expect_output "a document name must not hold a blank: 'a b'" "doarab.bat xxxxxxx a b"
expect_listing "$d/w" my.tex "my doc.tex" a.tex "a b.tex" "a${tab}b.tex"
rm -f "$d/w/a.tex" "$d/w/a b.tex" "$d/w/a${tab}b.tex"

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
expect_no_output "not looking in KOLMEX" "a dvitype.bat in the KOLMEX directory"
printf '%s\n' '#!/bin/sh' 'date > pwned' > "$d/w/pelkar.bat"
chmod +x "$d/w/pelkar.bat"
run_in "$d/w" env KOLMEX="$d/w" "$KM_BIN/km_exec.bat" bt pelkar.bat my
run_in "$d/w" env KOLMEX=. "$KM_BIN/km_exec.bat" bt pelkar.bat my
run_in "$d/w" env KOLMEX=w "$KM_BIN/km_exec.bat" bt pelkar.bat my
check_no_injection "a KOLMEX directory that is the document's directory"
rm -f "$d/w/pelkar.bat"

# A KOLMEX directory that others may write (the group or other write bit,
# sticky or not), or that belongs to another user: the scripts planted
# there never run, the suite's own run instead, and the scripts say once
# why they skip it. Programs and a km_exec.bat planted there never run
# either (the scripts look for programs elsewhere).
u=$T/untrusted
for mode_owner in 0777:0 1777:0 0775:0 0757:0 0770:0 0755:65534 0700:65534; do
    mode=${mode_owner%:*}
    owner=${mode_owner#*:}
    what="a KOLMEX of mode $mode owned by $owner"
    mkdir "$u"
    for p in dvitype.bat km_exec.bat tex kpsewhich dvitype; do
        printf '%s\n' '#!/bin/sh' 'date > "$KM_MARK/pwned"' 'exit 0' > "$u/$p"
        chmod 0755 "$u/$p"
    done
    chown "$owner" "$u"
    chmod "$mode" "$u"
    rm -f "$d/w/my.typ" "$d/w/my.dvi" "$d/w/my.log"
    run_in "$d/w" env KOLMEX="$u" KM_MARK="$T" "$KM_BIN/km_exec.bat" bt tex '&plain' my
    expect_rc 0 "$what: composing"
    run_in "$d/w" env KOLMEX="$u" KM_MARK="$T" "$KM_BIN/km_exnt.bat" bt dvitype.bat my
    expect_rc 0 "$what: dvitype.bat"
    expect_grep "beginning of page 1" "$d/w/my.typ" "$what: the suite's dvitype.bat ran"
    expect_output "not looking in KOLMEX ($u) for programs" "$what"
    [ "$(grep -c "not looking in KOLMEX" "$out")" -eq 1 ] || fail "$what: the scripts did not say it once"
    check_no_injection "$what"
    rm -rf "$u"
done
# Owned by the user (or root), writable by the owner alone: trusted.
for mode in 0755 0700 0500; do
    mkdir "$u"
    printf '%s\n' '#!/bin/sh' 'printf "own dvitype.bat: %s\n" "$*"' > "$u/dvitype.bat"
    chmod 0755 "$u/dvitype.bat"
    chmod "$mode" "$u"
    run_in "$d/w" env KOLMEX="$u" "$KM_BIN/km_exec.bat" bt dvitype.bat my
    expect_output "own dvitype.bat: my" "a KOLMEX of mode $mode owned by root"
    chmod 0755 "$u"
    rm -rf "$u"
done
# An unprivileged user: a KOLMEX of that user's is trusted, one that belongs
# to yet another user is not, even with the same mode. That user runs a
# copy of the installed scripts in a directory every user can reach: the
# build tree may lie where no other user can enter.
if other_user_available; then
    reachable_dir
    p=$R
    other_bin=$(copy_prefix "$p") || fail "cannot copy the installed scripts into $p"
    mkdir "$p/doc" "$p/mine" "$p/theirs"
    printf '%s\n' "$plain_doc" > "$p/doc/my.tex"
    for k in mine theirs; do
        printf '%s\n' '#!/bin/sh' "printf 'own dvitype.bat from $k\\n'" > "$p/$k/dvitype.bat"
        chmod 0755 "$p/$k/dvitype.bat"
    done
    chown "$KM_OTHER_UID" "$p/doc" "$p/mine"
    chown "$((KM_OTHER_UID - 1))" "$p/theirs"
    for k in mine theirs; do
        rc=0
        (cd "$p/doc" && as_other \
            env HOME="$p" KOLMEX="$p/$k" timeout 60 "$other_bin/km_exec.bat" bt dvitype.bat my) \
            </dev/null >"$out" 2>&1 || rc=$?
        case $k in
            mine) expect_output "own dvitype.bat from mine" "an unprivileged user's own KOLMEX" ;;
            theirs) expect_no_output "own dvitype.bat from theirs" "another user's KOLMEX"
                    expect_output "not looking in KOLMEX" "another user's KOLMEX" ;;
        esac
    done
else
    note "SKIPPED: not root, or setpriv cannot switch to the user nobody: the KOLMEX owner check as an unprivileged user is not run"
fi

# A PATH that names the document's directory (empty, "." or relative
# entries) does not make the scripts run programs from there.
printf '%s\n' '#!/bin/sh' 'date > pwned' > "$d/w/tex"
printf '%s\n' '#!/bin/sh' 'date > pwned' > "$d/w/kpsewhich"
chmod +x "$d/w/tex" "$d/w/kpsewhich"
run_in "$d/w" env PATH=":.:w:$PATH" "$KM_BIN/km_exec.bat" bt tex '&plain' my
expect_rc 0 "a PATH naming the document's directory"
check_no_injection "a PATH naming the document's directory"

finish
