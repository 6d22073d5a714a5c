#!/bin/sh
# The suite's main job, run by ./run.sh on the installed suite: the road of
# a typical use of the work-bench, on its sample documents.
#
# With a display, kolmex opens on the LaTeX sample (LaTeX and French
# chosen, the history file in a directory made ready for it); without one,
# the same road runs without the GUI, through the same scripts the
# work-bench starts: compose, convert with pelkar, filter the Arabic sample
# with tavrelin, clean up. Each step says what it runs and shows what it
# produced. Either way the LaTeX article sample is built completely with
# one Composer (table of contents, BibTeX bibliography, MakeIndex index)
# and the Arabic sample through doarab.bat into Arabic script (kolmexar,
# with TeX Live's Arabeyes font Furat); their PDF files (and the Arabic
# sample's DVI file) are kept in a directory of their own, named at the
# end. Set KOLMEX_MAIN_JOB_NO_GUI=1 for the road without the GUI even when
# a display is there.
#
# Usage: setup/main-job.sh PREFIX
set -eu
prefix=$(CDPATH='' cd -- "${1:?usage: main-job.sh PREFIX}" && pwd)
share=$prefix/share/kolmex
scripts=$share/bin
work=$(mktemp -d "${TMPDIR:-/tmp}/kolmex-demo.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
# A signal ends the script through its EXIT trap, which cleans up.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
cd "$work"
# The builds' private directories go with the demonstration's.
XDG_CACHE_HOME=$work/cache
export XDG_CACHE_HOME

step() {
    printf '\n==> %s\n' "$*"
}

# show_file FILE: the file with its line ends made UNIX ones, runs of blank
# lines shown as one, indented.
show_file() {
    sed 's/\r$//' "$1" | cat -s | sed 's/^/    | /'
}

step "eolconv: converting a file with mixed line ends to UNIX line ends"
printf 'one\r\ntwo\rthree\nfour' > SAMPLE.TXT
echo "before:"; od -An -c SAMPLE.TXT
"$prefix/bin/eolconv" -u SAMPLE.TXT
echo "after eolconv -u SAMPLE.TXT:"; od -An -c SAMPLE.TXT

# The samples' PDF files (and the Arabic sample's DVI file), kept after
# the job: a directory of its own (mktemp), which the job never removes.
kept=
keep_samples() {
    kept=$(mktemp -d "${TMPDIR:-/tmp}/kolmex-samples.XXXXXX")
    cp -- "$1/article.pdf" "$1/arabe.tex" "$1/arabe.dvi" "$1/arabe.pdf" "$kept/"
}
show_samples() {
    step "The samples' PDF files, kept after this job in $kept:"
    echo "    $kept/article.pdf   the LaTeX article: table of contents, bibliography, index"
    echo "    $kept/arabe.pdf     the Arabic sample, composed in Arabic script"
    echo "    (view them with any PDF viewer, or: $share/bin/kolmex-view $kept/arabe.dvi)"
}

# build_samples: the article in one Composer, the Arabic sample through
# doarab.bat; shows what the article's PDF holds.
build_samples() {
    step "Composer on the article sample, LaTeX and French: km_exec.bat ft tex &latex article"
    echo "    (one build: TeX as often as needed, BibTeX, MakeIndex, then article.pdf)"
    "$scripts/km_exec.bat" ft tex '&latex' article </dev/null
    echo "produced:"; ls -l article.*
    if command -v pdftotext >/dev/null 2>&1; then
        echo "the text of article.pdf (pdftotext):"
        pdftotext -layout article.pdf article.txt && show_file article.txt
        rm -f article.txt
    fi
    step "Outils > tavrelin: km_exec.bat ft doarab.bat &latex xxxxxxx arabe"
    "$scripts/km_exec.bat" ft doarab.bat '&latex' xxxxxxx arabe </dev/null
}

# The ready directories: the documents, and KOLMEX's history directory.
docs=$work/documents
history=$work/kolmex
mkdir "$docs" "$history"
cp "$share/samples/lettre.tex" "$share/samples/notice.tex" "$share/samples/arabe.tex" \
    "$share/samples/article.tex" "$share/samples/article.bib" "$docs/"

# write_history PATH FORMAT LANGUAGE: kolmex.his, the 259-byte record: the
# document's path, NUL-padded to 255 bytes, then the format and language
# codes as 16-bit little-endian numbers.
write_history() {
    length=$(printf '%s' "$1" | wc -c)
    [ "$length" -le 254 ] || { echo "main-job: path too long for the history file: $1" >&2; exit 1; }
    {
        printf '%s' "$1"
        head -c $((255 - length)) /dev/zero
        printf "\\$(printf '%03o' "$2")\\000\\$(printf '%03o' "$3")\\000"
    } > "$history/kolmex.his"
}

if { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; } &&
   [ -z "${KOLMEX_MAIN_JOB_NO_GUI:-}" ] && [ -x "$prefix/bin/kolmex" ]; then
    write_history "$docs/lettre.tex" 2 0
    echo
    echo "Before the work-bench opens:"
    (cd "$docs" && KOLMEX_NO_PAUSE=1 && export KOLMEX_NO_PAUSE && build_samples)
    keep_samples "$docs"
    show_samples
    step "kolmex: opening the work-bench on $docs/lettre.tex (LaTeX, French)"
    echo "    KOLMEX=$history (the history file is ready there)"
    echo "    Try: Composer, Voir/Imp (the PDF), Voir Log; Configurer ... > Outils ... > pelkar,"
    echo "    then tavrelin on $docs/arabe.tex, then Nettoyage Comp. Close the window to end."
    # The launcher gives EDITEUR and VISION defaults where they are unset;
    # its settings file stays in the demonstration's directory.
    KOLMEX=$history KOLMEX_SETTINGS=$work/environment "$prefix/bin/kolmex-start"
    step "kolmex has ended; the documents' directory now holds:"
    ls -l "$docs"
    exit 0
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${KOLMEX_MAIN_JOB_NO_GUI:-}" ]; then
    echo "main-job: kolmex is not installed in $prefix/bin; the road runs without the GUI."
else
    echo
    echo "No display: the road of the work-bench runs without its GUI, through the"
    echo "scripts kolmex starts (installed in $scripts)."
fi
cd "$docs"
export KOLMEX_NO_PAUSE=1

step "Composer, LaTeX and French: km_exec.bat ft tex &latex lettre"
"$scripts/km_exec.bat" ft tex '&latex' lettre </dev/null
echo "produced:"; ls -l lettre.*

step "Composer, plain TeX and French: km_exec.bat ft tex &plain notice"
"$scripts/km_exec.bat" ft tex '&plain' notice </dev/null
echo "produced:"; ls -l notice.*

step "Outils > pelkar: km_exec.bat ft pelkar.bat lettre (the text rendering lettre.doc)"
"$scripts/km_exec.bat" ft pelkar.bat lettre </dev/null
echo "the first page of lettre.doc:"
head -n 88 lettre.doc > first-page.tmp
show_file first-page.tmp
rm -f first-page.tmp

build_samples
echo "the filtered text xxxxxxx.tex (arabe.tex is left as it was), composed under"
echo "the job name arabe:"
show_file xxxxxxx.tex
echo "produced:"; ls -l arabe.* xxxxxxx.*

step "Outils > pelkar on the composed Arabic sample: km_exec.bat ft pelkar.bat arabe"
"$scripts/km_exec.bat" ft pelkar.bat arabe </dev/null >/dev/null
echo "the first page of arabe.doc (the Arabic script shows as the font's slots; its last"
echo "paragraph keeps the letter codes, as kolmexar's option codes shows them):"
head -n 88 arabe.doc > first-page.tmp
show_file first-page.tmp
rm -f first-page.tmp

step "Nettoyage Comp. on lettre: deleting lettre.log .aux .toc .lof .lot .idx .blg .ilg .fls, xxxxxxx.tex, lettre.dvi .ind .bbl .synctex.gz .pdf"
for file in lettre.log lettre.aux lettre.toc lettre.lof lettre.lot lettre.idx lettre.blg lettre.ilg \
    lettre.fls xxxxxxx.tex lettre.dvi lettre.ind lettre.bbl lettre.synctex.gz lettre.pdf; do
    if [ -f "$file" ] || [ -L "$file" ]; then
        echo "    rm $file"
        rm -f "$file"
    fi
done
echo "left of lettre:"; ls -l lettre.*

keep_samples "$docs"
show_samples

step "done: the road ran in $docs (removed now)"
