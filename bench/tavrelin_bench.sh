#!/bin/sh
# Throughput of tavrelin against cat on a generated TeX source of about
# 64 MiB with Arabic passages in transliteration, output to a file: once
# as Latin-1 bytes, once in UTF-8 with -utf8. In each round cat and
# tavrelin run one after the other on the same input in the page cache; the
# median time of the rounds is kept. The target: at most 8 times the copy,
# and a peak memory of at most 4 MiB. With BASELINE=path/to/other/tavrelin,
# that program runs too in each round, right after the first, and its
# figures and the ratio of the two are printed: old and new side by side.
# Usage: [BASELINE=...] bench/tavrelin_bench.sh [path/to/tavrelin] [MiB]
set -eu
here=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd)
prog=${1:-$here/../build/release/arabic/tavrelin}
mib=${2:-64}
rounds=${ROUNDS:-5}
baseline=${BASELINE:-}
[ -x "$prog" ] || { echo "tavrelin_bench: no program at $prog (build it first)" >&2; exit 1; }
[ -z "$baseline" ] || [ -x "$baseline" ] || { echo "tavrelin_bench: no program at $baseline" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One chunk of about 1 MiB, made reproducibly, then repeated.
python3 - "$work/chunk.tex" <<'PY'
import random, sys
rnd = random.Random(1995)
A, L = b"\xcf", b"\xf5"
right = ["A", "E", "U", "e", "r", "x", "d", "dh", "z", "zh", "'A", "'a", "'d",
         "'i", "'n", "'r", "'u", '"h', '"t', '"A', "w"]
dual = ["D", "H", "I", "S", "T", "Z", "b", "f", "h", "j", "l", "m", "n", "p",
        "q", "v", "g", "gh", "k", "kh", "s", "sh", "t", "th", "ch", "'t", "'y",
        "`", "y"]
vowels = ["a", "i", "u", "aN", "iN", "uN", "a|", "<>"]
latin_words = ["the", "text", "of", "a", "chapter", "with", "notes", "and",
               "references", "\\emph{Arabic}", "words", "in", "transliteration"]

def word():
    parts = []
    for _ in range(rnd.randint(1, 7)):
        parts.append(rnd.choice(dual if rnd.random() < 0.6 else right))
        if rnd.random() < 0.5:
            parts.append(rnd.choice(vowels))
    return "".join(parts)

arabic_bytes = 0

def arabic_text():
    global arabic_bytes
    out = []
    for _ in range(rnd.randint(3, 14)):
        r = rnd.random()
        if r < 0.80:
            out.append(word())
        elif r < 0.86:
            out.append(str(rnd.randint(10, 99999)))
        elif r < 0.90:
            out.append(rnd.choice(["\\ref{sec:one}", "\\cite{ibn}", "\\textbf", "$x+1$"]))
        else:
            out.append(rnd.choice([",", ".", ";", ":", "(", ")"]))
    text = " ".join(out).encode()
    arabic_bytes += len(text)
    return text

def latin_line():
    return (" ".join(rnd.choice(latin_words) for _ in range(rnd.randint(5, 12))) + ".").encode()

chunk = bytearray()
while len(chunk) < 1 << 20:
    r = rnd.random()
    if r < 0.3:
        chunk += latin_line() + b"\n"
    elif r < 0.6:
        chunk += latin_line() + b" " + A + arabic_text() + A + b" " + latin_line() + b"\n"
    elif r < 0.9:
        chunk += A + A + arabic_text() + b"\n" + arabic_text() + b" " + L + b"latin words" + L + b" " + arabic_text() + A + A + b"\n"
    else:
        chunk += b"% a comment line\n\\begin{center}\n" + A + arabic_text() + A + b"\n\\end{center}\n"
open(sys.argv[1], "wb").write(bytes(chunk))
print("Arabic passages: %.0f%% of the bytes" % (100.0 * arabic_bytes / len(chunk)))
PY
i=0
while [ "$i" -lt "$mib" ]; do cat "$work/chunk.tex"; i=$((i + 1)); done > "$work/in.tex"
# The same document in UTF-8 (every byte from 0x80 up is a Latin-1 character).
python3 -c 'import sys; sys.stdout.buffer.write(open(sys.argv[1], "rb").read().decode("latin-1").encode("utf-8"))' \
    "$work/in.tex" > "$work/in-utf8.tex"

now() { date +%s.%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# bench LABEL INPUT [OPTION]: the rounds of cat and tavrelin on INPUT.
bench() {
    label=$1 input=$2
    shift 2
    : > "$work/t.cat"
    : > "$work/t.prog"
    : > "$work/t.base"
    r=0
    while [ "$r" -lt "$rounds" ]; do
        t0=$(now); cat < "$input" > "$work/out.cat"; t1=$(now)
        "$prog" "$@" < "$input" > "$work/out.tex"; t2=$(now)
        echo "$t0 $t1" | awk '{ print $2 - $1 }' >> "$work/t.cat"
        echo "$t1 $t2" | awk '{ print $2 - $1 }' >> "$work/t.prog"
        if [ -n "$baseline" ]; then
            t3=$(now); "$baseline" "$@" < "$input" > "$work/out.base"; t4=$(now)
            echo "$t3 $t4" | awk '{ print $2 - $1 }' >> "$work/t.base"
        fi
        r=$((r + 1))
    done
    # Peak memory of one run, to see that it stays flat in the input size.
    rss=$( { /usr/bin/time -f '%M' "$prog" "$@" < "$input" > "$work/out.tex"; } 2>&1 | tail -n 1 || echo '?')
    size=$(wc -c < "$input")
    echo "$label $size $(median < "$work/t.cat") $(median < "$work/t.prog") $rss" | awk '{
        mb = $2 / 1e6
        printf "%s: input %.1f MB (%d bytes), median of the rounds\n", $1, mb, $2
        printf "  cat:      %.3f s  %8.1f MB/s\n", $3, mb / $3
        printf "  tavrelin: %.3f s  %8.1f MB/s\n", $4, mb / $4
        printf "  ratio tavrelin/cat: %.1f (target: at most 8)\n", $4 / $3
        printf "  tavrelin peak memory: %s KiB (target: at most 4096)\n", $5
    }'
    if [ -n "$baseline" ]; then
        echo "$(median < "$work/t.cat") $(median < "$work/t.prog") $(median < "$work/t.base")" | awk '{
            printf "  baseline: %.3f s  ratio baseline/cat: %.1f  tavrelin/baseline: %.3f\n", $3, $3 / $1, $2 / $3
        }'
    fi
}

bench bytes "$work/in.tex"
bench utf8 "$work/in-utf8.tex" -utf8
