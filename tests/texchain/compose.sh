#!/bin/sh
# Composing through km_exec.bat with the real TeX: every combination of the
# format (plain, LaTeX), the language letter (b Babel, f French) and TeX or
# TeX--XeT, checked from inside TeX by a probe document that reports the
# engine state; then the ways a composition can go wrong.
. "$(dirname -- "$0")/testlib.sh"

# A plain TeX probe: TeX--XeT's state (none under Knuth's TeX), the current
# hyphenation language against French's, and French spacing (the space
# factor code of "." is 1000 with \frenchspacing, 3000 without).
cat > "$T/probe_plain.tex" <<'EOF'
\message{KMPROBE xet=\ifx\TeXXeTstate\undefined none\else\the\TeXXeTstate\fi\space
 french=\expandafter\ifx\csname lang@french\endcsname\relax absent\else
 \ifnum\language=\csname lang@french\endcsname yes\else no\fi\fi\space
 sf=\the\sfcode`\. \space end}
Probe.
\bye
EOF
cat > "$T/probe_latex.tex" <<'EOF'
\documentclass{article}
\begin{document}
\typeout{KMPROBE xet=\the\TeXXeTstate\space lang=\languagename\space end}
Probe.
\end{document}
EOF
# A LaTeX document that chooses its own language with babel.
cat > "$T/probe_babel.tex" <<'EOF'
\documentclass{article}
\usepackage[english]{babel}
\begin{document}
\typeout{KMPROBE xet=\the\TeXXeTstate\space lang=\languagename\space
 french=\ifdefined\captionsfrench available\else missing\fi\space end}
Probe.
\end{document}
EOF

# letters program format document | format used | probe line | extra file
while read -r letters program format doc fmt probe extra; do
    [ -n "$letters" ] || continue
    case=$letters-$program-$doc
    d=$T/$case
    mkdir "$d"
    cp "$T/$doc.tex" "$d/"
    run_in "$d" "$KM_BIN/km_exec.bat" "$letters" "$program" "$format" "$doc"
    expect_rc 0 "$case"
    expect_grep "$(printf '%s' "$probe" | tr '_' ' ')" "$d/$doc.log" "$case"
    [ "$(log_format "$d/$doc.log")" = "$fmt" ] ||
        fail "$case: composed with the format $(log_format "$d/$doc.log"), expected $fmt"
    # The build's results: the DVI and PDF files, the log, TeX's list of
    # the files it read, and SyncTeX's data from every engine that writes
    # it (Knuth's TeX does not).
    set -- "$doc.tex" "$doc.dvi" "$doc.log" "$doc.fls" "$doc.pdf"
    [ "$fmt" = tex ] || set -- "$@" "$doc.synctex.gz"
    [ "$extra" = - ] || set -- "$@" "$doc.$extra"
    expect_listing "$d" "$@"
done <<'EOF'
bt tex      &plain probe_plain tex   KMPROBE_xet=none_french=absent_sf=3000_end -
ft tex      &plain probe_plain etex  KMPROBE_xet=0_french=yes_sf=1000_end -
bx tex--xet &plain probe_plain etex  KMPROBE_xet=1_french=no_sf=3000_end -
fx tex--xet &plain probe_plain etex  KMPROBE_xet=1_french=yes_sf=1000_end -
bt tex      &latex probe_latex latex KMPROBE_xet=0_lang=english_end aux
ft tex      &latex probe_latex latex KMPROBE_xet=0_lang=french_end aux
bx tex--xet &latex probe_latex latex KMPROBE_xet=1_lang=english_end aux
fx tex--xet &latex probe_latex latex KMPROBE_xet=1_lang=french_end aux
ft tex      &latex probe_babel latex KMPROBE_xet=0_lang=english_french=available_end aux
bt tex      &latex probe_babel latex KMPROBE_xet=0_lang=english_french=missing_end aux
EOF

# The Windows NT names and forms: km_exnt.bat, the format as ^&latex.
d=$T/nt
mkdir "$d"
cp "$T/probe_latex.tex" "$d/"
run_in "$d" "$KM_BIN/km_exnt.bat" fx tex--xet '^&latex' probe_latex
expect_rc 0 "km_exnt.bat with ^&latex"
expect_grep "KMPROBE xet=1 lang=french end" "$d/probe_latex.log" "km_exnt.bat with ^&latex"

# No letters at all (nothing chosen yet in the configuration): Babel and TeX.
d=$T/noletters
mkdir "$d"
cp "$T/probe_plain.tex" "$d/"
run_in "$d" "$KM_BIN/km_exec.bat" tex '&plain' probe_plain
expect_rc 0 "no letters"
expect_output "using bt" "no letters"
expect_grep "KMPROBE xet=none" "$d/probe_plain.log" "no letters"

# The sample documents compose with the road's choice, LaTeX and French.
d=$T/samples
mkdir "$d"
cp "$KM_SAMPLES/lettre.tex" "$KM_SAMPLES/notice.tex" "$d/"
run_in "$d" "$KM_BIN/km_exec.bat" ft tex '&latex' lettre
expect_rc 0 "lettre.tex with LaTeX and French"
expect_no_tex_error "$d/lettre.log" "lettre.tex with LaTeX and French"
run_in "$d" "$KM_BIN/km_exec.bat" ft tex '&plain' notice
expect_rc 0 "notice.tex with plain TeX and French"
expect_file "$d/notice.dvi" "notice.tex with plain TeX and French"

# A TeX error without a terminal: TeX does not wait for an answer, it goes
# on in non-stop mode and the script reports the failure.
d=$T/error
mkdir "$d"
printf '%s\n' 'Before \undefinedcommand after.' '\bye' > "$d/wrong.tex"
run_in "$d" "$KM_BIN/km_exec.bat" bt tex '&plain' wrong
expect_failure "a document with an error"
expect_output "-interaction=nonstopmode" "a document with an error"
expect_grep "Undefined control sequence" "$d/wrong.log" "a document with an error"
expect_file "$d/wrong.dvi" "a document with an error"
# A document that stops to ask for a file that does not exist.
printf '%s\n' '\input nosuchfile' '\bye' > "$d/asks.tex"
run_in "$d" "$KM_BIN/km_exec.bat" bt tex '&plain' asks
expect_failure "a document that asks for a missing file"

# Nothing to compose: clear messages, nothing written.
d=$T/nothing
mkdir "$d"
while read -r expected words; do
    [ -n "$expected" ] || continue
    # shellcheck disable=SC2086  # the words of each case are meant to split
    run_in "$d" "$KM_BIN/km_exec.bat" $words
    expect_failure "km_exec.bat $words"
    expect_output "$(printf '%s' "$expected" | tr '_' ' ')" "km_exec.bat $words"
done <<'EOF'
no_document_missing.tex         ft tex &latex missing
unknown_format                  ft tex &lplain missing
unknown_program                 ft command.com missing
nothing_to_compose              ft tex
no_document_name                ft tex &plain
cannot_find_nosuch.bat          ft nosuch.bat
no_index_file_missing.idx       ft makeindx.exe missing
no_file_missing.aux             ft bibtex.exe missing
no_file_missing.dvi             ft dvitype.bat missing
no_file_missing.dvi             ft dvicopy.bat missing
no_document_name_given_to       ft bibtex.exe
EOF
expect_listing "$d"

finish
