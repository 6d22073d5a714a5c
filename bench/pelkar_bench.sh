#!/bin/sh
# Times pelkar on three documents made here with TeX Live against the floor
# of its job, measured in the same run: `cat` of the DVI file plus `cat` of
# the bytes pelkar wrote (.doc and .msg) into a file.
#
#   plain    ~1000 pages of plain TeX: running text, math, ruled tables
#   article  ~1000 pages of the same text in a LaTeX article
#   outside  a few hundred pages set far left of the page, so that every
#            character is reported in the .msg file (tens of MB)
#
# The program is timed in each of its placements: the reading placement
# (no option) and the original one (-c). Each round runs every variant ten
# times, then the floor of its own outputs ten times (all variants
# interleaved in the same rounds, the median kept, per single run); the
# script prints the wall time, the floor, the peak resident memory and the
# ratio of each variant.
#
# Usage: bench/pelkar_bench.sh [path/to/pelkar [path/to/other/pelkar]]
#   default program: build/release/dvitext/pelkar (cmake --preset release)
#   A second program (an earlier build) is run with PELKAR_BENCH_OTHER_OPTIONS
#   (default none) and set against the program's mode PELKAR_BENCH_COMPARE
#   (default -c, the placement an earlier build has by default): their .doc
#   and .msg files are compared byte for byte on every document, and the
#   ratio of the two times is printed ("not slower": <= 1).
#   PELKAR_BENCH_MODES the program's modes (default "default -c"; "default"
#   is the run without an option)
#   PELKAR_BENCH_ROUNDS rounds (default 7)
#   PELKAR_BENCH_KEEP=dir keeps the documents, their fonts and outputs in dir
#   (made anew) for a profiler or a comparison afterwards.
# Targets: pelkar <= 3 x the floor; peak RSS <= 4 MiB.
set -eu

cd "$(dirname -- "$0")/.."
prog=$(realpath -- "${1:-build/release/dvitext/pelkar}")
other=
[ "$#" -ge 2 ] && other=$(realpath -- "$2")
rounds=${PELKAR_BENCH_ROUNDS:-7}
modes=${PELKAR_BENCH_MODES:-default -c}
compare=${PELKAR_BENCH_COMPARE:--c}
other_options=${PELKAR_BENCH_OTHER_OPTIONS:-}
. bench/pelkar_benchlib.sh
bench_programs pelkar_bench "$prog" ${other:+"$other"}
bench_tools pelkar_bench tex latex kpsewhich /usr/bin/time
bench_work_dir pelkar-bench "${PELKAR_BENCH_KEEP:-}"

cat > body.tex <<'TEX'
\newcount\n \n=0 \newcount\sq
\def\words{The quick brown fox jumps over the lazy dog, and the
  page grid of the converter receives every character of it. Here is
  some mathematics: $a_{\the\n}^2+b^2=c^2$, $\int_0^1 x^{\the\n}\,dx$.}
\def\para{\words\ \words\ \words\par}
\def\table{\vskip 6pt\offinterlineskip
  \halign{\vrule##\quad&##\hfil\quad&\vrule##\quad&##\hfil\quad&\vrule##\cr
  \noalign{\hrule}
  \strut&Item&&\the\n&\cr\noalign{\hrule}
  \strut&Square&&\sq=\n \multiply\sq by\n \the\sq&\cr\noalign{\hrule}}
  \vskip 6pt}
\def\page{\para\para\table
  $$\sum_{i=1}^{\the\n} i^2 = {n(n+1)(2n+1)\over 6}$$
  \para\para}
\loop \page \ifnum\n<\last \advance\n by 1 \repeat
TEX
# About 1000 pages each (a LaTeX page holds less than a plain one).
printf '%s\n' '\def\last{2000}' '\input body' '\bye' > plain.tex
printf '%s\n' '\documentclass{article}' '\def\last{1400}' '\begin{document}' '\input body' \
    '\end{document}' > article.tex
# Twenty inches left of the grid: every character is outside it.
printf '%s\n' '\hoffset=-20in' '\def\last{600}' '\input body' '\bye' > outside.tex
for doc in plain outside; do
    tex -interaction=batchmode $doc.tex >/dev/null 2>&1 || { echo "pelkar_bench: tex failed" >&2; exit 1; }
done
latex -interaction=batchmode article.tex >/dev/null 2>&1 || { echo "pelkar_bench: latex failed" >&2; exit 1; }
docs="plain article outside"

# Collect the fonts: a first run along TeX Live's tree lists them.
mkdir tfm
tree=$(dirname "$(dirname "$(dirname "$(kpsewhich cmr10.tfm)")")")
for doc in $docs; do
    TeXfonts="$tree//" "$prog" -s* -p1 "$doc" >/dev/null 2>&1 || true
    sed -n 's/^Font [0-9-]*: \([A-Za-z0-9]*\).*---loaded.*/\1/p' "$doc.msg" | tr -d '\r'
done | sort -u | while read -r font; do cp "$(kpsewhich "$font.tfm")" tfm/; done
export TeXfonts="$work/tfm/"


# The variants: "name program options...", one a line.
variants() {
    for mode in $modes; do
        if [ "$mode" = default ]; then
            printf '%s %s\n' default "$prog"
        else
            printf '%s %s %s\n' "$mode" "$prog" "$mode"
        fi
    done
    [ -n "$other" ] && printf '%s %s %s\n' other "$other" "$other_options"
    return 0
}

# time_document DOC: for every variant, its outputs kept in out/NAME.{doc,msg}
# and NAME.p, NAME.c (pelkar and floor times, ns, a line per round),
# NAME.rss (peak KiB).
time_document() {
    doc=$1
    rm -rf out; mkdir out
    variants | while read -r name program options; do
        # shellcheck disable=SC2086 # the options are words
        "$program" $options -s* "$doc" >/dev/null
        mv "$doc.doc" "out/$name.doc"; mv "$doc.msg" "out/$name.msg"
        : > "out/$name.p"; : > "out/$name.c"; echo 0 > "out/$name.rss"
    done
    r=0
    while [ "$r" -lt "$rounds" ]; do
        variants | while read -r name program options; do
            # shellcheck disable=SC2086 # the options are words
            times=$(bench_ten "$doc" "out/$name.doc" "out/$name.msg" "$program" $options)
            echo $(( ${times% *} / 10 )) >> "out/$name.p"
            echo $(( ${times#* } / 10 )) >> "out/$name.c"
            # shellcheck disable=SC2086
            /usr/bin/time -o rss -f %M "$program" $options -s* "$doc" >/dev/null
            kib=$(cat rss)
            if [ "$kib" -gt "$(cat "out/$name.rss")" ]; then echo "$kib" > "out/$name.rss"; fi
        done
        r=$((r + 1))
    done
}

report() {
    p=$(median < "out/$1.p"); c=$(median < "out/$1.c")
    awk -v who="$1" -v p="$p" -v c="$c" -v kib="$(cat "out/$1.rss")" 'BEGIN {
        printf "  %-8s %8.2f ms  floor %8.2f ms  ratio %5.2f (target <= 3: %s)  peak RSS %5.2f MiB (target <= 4: %s)\n",
            who, p / 1e6, c / 1e6, p / c, (p <= 3 * c ? "met" : "MISSED"), kib / 1024,
            (kib <= 4096 ? "met" : "MISSED")
    }'
}

for doc in $docs; do
    "$prog" -s* "$doc" >/dev/null
    if grep -aq 'Bad DVI file\|capacity exceeded' "$doc.msg"; then
        echo "pelkar_bench: the $doc run did not finish" >&2; exit 1
    fi
    pages=$(grep -ac 'beginning of page' "$doc.msg")
    printf '%-8s %5d pages, DVI %9d bytes, .doc %9d bytes, .msg %9d bytes\n' "$doc" "$pages" \
        "$(wc -c < "$doc.dvi")" "$(wc -c < "$doc.doc")" "$(wc -c < "$doc.msg")"
    time_document "$doc"
    variants | while read -r name program options; do report "$name"; done
    if [ -n "$other" ] && [ ! -f "out/$compare.p" ]; then
        echo "  (mode $compare not timed: nothing to set against other)"
    elif [ -n "$other" ]; then
        if cmp -s "out/$compare.doc" out/other.doc && cmp -s "out/$compare.msg" out/other.msg; then
            echo "  $compare: .doc and .msg the same bytes as other's"
        else
            echo "  $compare: .doc and .msg DIFFER from other's"
        fi
        awk -v a="$(median < "out/$compare.p")" -v b="$(median < out/other.p)" -v m="$compare" \
            'BEGIN { printf "  %s against other: %5.2f x its time (not slower: %s)\n", m, a / b,
                     (a <= b ? "met" : "MISSED") }'
    fi
done
