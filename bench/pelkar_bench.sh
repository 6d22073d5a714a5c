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
# Each round runs pelkar ten times and then the floor ten times (interleaved
# rounds, the median kept, per single run); the script prints the wall time,
# the floor, pelkar's peak resident memory and the ratio. The TFM files of
# the documents are collected into one folder, which TeXfonts names, so no
# search and no kpathsea lookup is timed.
#
# Usage: bench/pelkar_bench.sh [path/to/pelkar [path/to/other/pelkar]]
#   default program: build/release/dvitext/pelkar (cmake --preset release)
#   With a second program, the .doc and .msg files of both are compared byte
#   for byte on every document (and the second one is timed too).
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
for p in "$prog" ${other:+"$other"}; do
    [ -x "$p" ] || { echo "pelkar_bench: no program at $p (build the release preset)" >&2; exit 2; }
done
for tool in tex latex kpsewhich /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "pelkar_bench: needs $tool" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/pelkar-bench.XXXXXX")
keep=${PELKAR_BENCH_KEEP:-}
if [ -n "$keep" ]; then
    keep=$(realpath -m -- "$keep")
    trap 'rm -rf "$keep" && mv "$work" "$keep" && echo "pelkar_bench: documents kept in $keep"' EXIT
else
    trap 'rm -rf "$work"' EXIT
fi
cd "$work"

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

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# time_program PROGRAM DOC: sets p (pelkar, ns), c (floor, ns), peak (KiB).
time_program() {
    "$1" -s* "$2" >/dev/null
    : > p.times; : > c.times; peak=0
    r=0
    while [ "$r" -lt "$rounds" ]; do
        t0=$(now)
        for i in 1 2 3 4 5 6 7 8 9 10; do "$1" -s* "$2" >/dev/null; done
        t1=$(now)
        for i in 1 2 3 4 5 6 7 8 9 10; do
            cat "$2.dvi" > cat.out
            cat "$2.doc" "$2.msg" > cat.out
        done
        t2=$(now)
        echo $(( (t1 - t0) / 10 )) >> p.times
        echo $(( (t2 - t1) / 10 )) >> c.times
        /usr/bin/time -o rss -f %M "$1" -s* "$2" >/dev/null
        kib=$(cat rss)
        [ "$kib" -gt "$peak" ] && peak=$kib
        r=$((r + 1))
    done
    p=$(median < p.times); c=$(median < c.times)
}

report() {
    awk -v who="$1" -v p="$p" -v c="$c" -v kib="$peak" 'BEGIN {
        printf "  %-6s %8.2f ms  floor %8.2f ms  ratio %5.2f (target <= 3: %s)  peak RSS %5.2f MiB (target <= 4: %s)\n",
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
    if [ -n "$other" ]; then
        mv "$doc.doc" mine.doc; mv "$doc.msg" mine.msg
        "$other" -s* "$doc" >/dev/null
        if cmp -s mine.doc "$doc.doc" && cmp -s mine.msg "$doc.msg"; then
            echo "  .doc and .msg: the same bytes as $other"
        else
            echo "  .doc and .msg DIFFER from those of $other"
        fi
    fi
    time_program "$prog" "$doc"
    report pelkar
    if [ -n "$other" ]; then
        time_program "$other" "$doc"
        report other
    fi
done
