#!/bin/sh
# The suite's main job, run by ./run.sh on the installed suite: the road of
# a typical use of the work-bench, on its sample documents.
#
# With a display, kolmex opens on the LaTeX sample (LaTeX and French
# chosen, the history file in a directory made ready for it); without one,
# the same road runs without the GUI, through the same scripts the
# work-bench starts: compose, convert with pelkar, filter the Arabic sample
# with tavrelin, clean up. Each step says what it runs and shows what it
# produced. Either way the Arabic sample is composed through doarab.bat
# into Arabic script (kolmexar, with TeX Live's FarsiWeb font Nazli), and
# its DVI file is kept in a directory of its own, named at the end, for a
# DVI viewer (xdvi, or dvipng for a picture). Set KOLMEX_MAIN_JOB_NO_GUI=1
# for the road without the GUI even when a display is there.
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

# The Arabic sample composed in Arabic script, kept after the job: a
# directory of its own (mktemp), which the job never removes.
kept=
keep_arabic_sample() {
    kept=$(mktemp -d "${TMPDIR:-/tmp}/kolmex-arabic.XXXXXX")
    cp -- "$1/arabe.tex" "$1/arabe.dvi" "$kept/"
}
show_arabic_sample() {
    step "The Arabic sample, composed in Arabic script: $kept/arabe.dvi"
    echo "    (kept after this job; view it with: xdvi $kept/arabe.dvi"
    echo "     or make a picture: dvipng -D 120 -T tight $kept/arabe.dvi)"
}

# The ready directories: the documents, and KOLMEX's history directory.
docs=$work/documents
history=$work/kolmex
mkdir "$docs" "$history"
cp "$share/samples/lettre.tex" "$share/samples/notice.tex" "$share/samples/arabe.tex" "$docs/"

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
    step "Outils > tavrelin, before the work-bench opens: km_exec.bat ft doarab.bat &latex xxxxxxx arabe"
    (cd "$docs" && KOLMEX_NO_PAUSE=1 "$scripts/km_exec.bat" ft doarab.bat '&latex' xxxxxxx arabe </dev/null)
    keep_arabic_sample "$docs"
    show_arabic_sample
    step "kolmex: opening the work-bench on $docs/lettre.tex (LaTeX, French)"
    echo "    KOLMEX=$history (the history file is ready there)"
    echo "    Try: Composer, Voir/Imp, Voir Log; Configurer ... > Outils ... > pelkar,"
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

step "Outils > tavrelin: km_exec.bat ft doarab.bat &latex xxxxxxx arabe"
"$scripts/km_exec.bat" ft doarab.bat '&latex' xxxxxxx arabe </dev/null
echo "the filtered text xxxxxxx.tex (arabe.tex is left as it was):"
show_file xxxxxxx.tex
echo "produced:"; ls -l arabe.* xxxxxxx.*

step "Outils > pelkar on the composed Arabic sample: km_exec.bat ft pelkar.bat arabe"
"$scripts/km_exec.bat" ft pelkar.bat arabe </dev/null >/dev/null
echo "the first page of arabe.doc (the Arabic script shows as the font's slots; its last"
echo "paragraph keeps the letter codes, as kolmexar's option codes shows them):"
head -n 88 arabe.doc > first-page.tmp
show_file first-page.tmp
rm -f first-page.tmp

step "Nettoyage Comp. on lettre: deleting lettre.log .aux .toc .lof .lot .idx .dvi .ind"
for ext in log aux toc lof lot idx dvi ind; do
    if [ -f "lettre.$ext" ]; then
        echo "    rm lettre.$ext"
        rm -f "lettre.$ext"
    fi
done
echo "left of lettre:"; ls -l lettre.*

keep_arabic_sample "$docs"
show_arabic_sample

step "done: the road ran in $docs (removed now)"
