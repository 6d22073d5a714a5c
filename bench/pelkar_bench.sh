#!/bin/sh
# Times pelkar on two ~1000-page documents made here with TeX Live, a plain
# TeX one and a LaTeX one (running text, math, tables with rules), against
# `cat` of the same DVI file. Each round runs pelkar ten times and then cat
# ten times (interleaved rounds, the median kept, per single run); the script
# prints the wall time, MB/s of DVI, pelkar's peak resident memory and the
# ratio to cat. The TFM files of both documents are collected into one
# folder, which TeXfonts names (no recursive search is timed).
#
# Usage: bench/pelkar_bench.sh [path/to/pelkar]
#   default program: build/release/dvitext/pelkar (cmake --preset release)
#   PELKAR_BENCH_ROUNDS rounds (default 7)
# Targets: peak RSS <= 4 MiB; pelkar <= 15 x cat.
set -eu

cd "$(dirname -- "$0")/.."
prog=$(realpath -- "${1:-build/release/dvitext/pelkar}")
rounds=${PELKAR_BENCH_ROUNDS:-7}
[ -x "$prog" ] || { echo "pelkar_bench: no program at $prog (build the release preset)" >&2; exit 2; }
for tool in tex latex kpsewhich /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "pelkar_bench: needs $tool" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/pelkar-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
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
tex -interaction=batchmode plain.tex >/dev/null 2>&1 || { echo "pelkar_bench: tex failed" >&2; exit 1; }
latex -interaction=batchmode article.tex >/dev/null 2>&1 || { echo "pelkar_bench: latex failed" >&2; exit 1; }

# Collect the fonts: a first run along TeX Live's tree lists them.
mkdir tfm
tree=$(dirname "$(dirname "$(dirname "$(kpsewhich cmr10.tfm)")")")
for doc in plain article; do
    TeXfonts="$tree//" "$prog" -s* -p1 "$doc" >/dev/null 2>&1 || true
    sed -n 's/^Font [0-9-]*: \([A-Za-z0-9]*\).*---loaded.*/\1/p' "$doc.msg" | tr -d '\r'
done | sort -u | while read -r font; do cp "$(kpsewhich "$font.tfm")" tfm/; done
export TeXfonts="$work/tfm/"

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for doc in plain article; do
    size=$(wc -c < "$doc.dvi")
    "$prog" -s* "$doc" >/dev/null
    pages=$(grep -ac 'beginning of page' "$doc.msg")
    if grep -aq 'Bad DVI file\|capacity exceeded' "$doc.msg"; then
        echo "pelkar_bench: the $doc run did not finish" >&2; exit 1
    fi
    : > p.times; : > c.times; peak=0
    r=0
    while [ "$r" -lt "$rounds" ]; do
        t0=$(now)
        for i in 1 2 3 4 5 6 7 8 9 10; do "$prog" -s* "$doc" >/dev/null; done
        t1=$(now)
        for i in 1 2 3 4 5 6 7 8 9 10; do cat "$doc.dvi" > cat.out; done
        t2=$(now)
        echo $(( (t1 - t0) / 10 )) >> p.times
        echo $(( (t2 - t1) / 10 )) >> c.times
        /usr/bin/time -o rss -f %M "$prog" -s* "$doc" >/dev/null
        kib=$(cat rss)
        [ "$kib" -gt "$peak" ] && peak=$kib
        r=$((r + 1))
    done
    p=$(median < p.times); c=$(median < c.times)
    awk -v doc="$doc" -v size="$size" -v pages="$pages" -v p="$p" -v c="$c" -v kib="$peak" 'BEGIN {
        printf "%-8s %5d pages, %8d bytes of DVI\n", doc, pages, size
        printf "  pelkar %8.2f ms  %7.1f MB/s   peak RSS %5.2f MiB\n", p / 1e6, size / (p / 1e9) / 1e6, kib / 1024
        printf "  cat    %8.2f ms  %7.1f MB/s\n", c / 1e6, size / (c / 1e9) / 1e6
        printf "  ratio  %8.1f x cat (target <= 15), RSS target <= 4 MiB: %s\n", p / c,
            (kib <= 4096 ? "met" : "MISSED")
    }'
done
