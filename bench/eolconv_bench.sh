#!/bin/sh
# Times `eolconv -u` on a copy of a 256 MiB text file with mixed line ends
# against `cat < in > out` of the same file: a plain read-and-write copy, the
# least that any converter has to do. The two run interleaved, several
# rounds; the script prints the median times, their ratio and eolconv's peak
# resident memory. For reference it also times the same copy into a new file
# renamed over a second copy: what replacing a file in place costs at the
# least on this file system (ext4, for one, starts writing the new file out
# when it is renamed over an old one, and frees the old file's pages).
#
# Usage: bench/eolconv_bench.sh [path/to/eolconv]
#   default program: build/release/eolconv/eolconv (cmake --preset release)
#   EOLCONV_BENCH_MIB    size of the file in MiB (default 256)
#   EOLCONV_BENCH_ROUNDS rounds (default 5)
# Targets: eolconv <= 2.0 x the copy; peak RSS < 8 MiB.
set -eu

cd "$(dirname -- "$0")/.."
prog=$(realpath -- "${1:-build/release/eolconv/eolconv}")
mib=${EOLCONV_BENCH_MIB:-256}
rounds=${EOLCONV_BENCH_ROUNDS:-5}
[ -x "$prog" ] || { echo "eolconv_bench: no program at $prog (build the release preset)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "eolconv_bench: needs GNU time (/usr/bin/time)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/eolconv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# 1 MiB of lines from 0 to 120 characters, their ends in turn CR LF, LF, CR.
awk 'BEGIN {
    text = "The quick brown fox jumps over the lazy dog; 0123456789 ";
    while (length(text) < 120) text = text text;
    ends[0] = "\r\n"; ends[1] = "\n"; ends[2] = "\r";
    for (n = 0; size < 1048576; n++) {
        line = substr(text, 1, (n * 37) % 121) ends[n % 3];
        printf "%s", line; size += length(line);
    }
}' > chunk
i=0
while [ "$i" -lt "$mib" ]; do cat chunk; i=$((i + 1)); done > in.txt
rm chunk
echo "input: $(wc -c < in.txt) bytes, $(wc -l < in.txt) LF, mixed CR LF / LF / CR line ends"

now() { date +%s%N; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }

eol_times=""; cat_times=""; mv_times=""; peak=0
r=0
while [ "$r" -lt "$rounds" ]; do
    cp in.txt copy.txt
    cp in.txt other.txt
    rm -f out.txt new.txt
    sync
    # Each timed command starts with no dirty pages left by the one before.
    t0=$(now)
    /usr/bin/time -o rss -f %M "$prog" -u copy.txt
    t1=$(now)
    sync
    t2=$(now)
    cat < in.txt > out.txt
    t3=$(now)
    sync
    t4=$(now)
    cat < in.txt > new.txt && mv new.txt other.txt
    t5=$(now)
    eol_times="$eol_times $((t1 - t0))"
    cat_times="$cat_times $((t3 - t2))"
    mv_times="$mv_times $((t5 - t4))"
    kib=$(tail -n 1 rss)
    [ "$kib" -gt "$peak" ] && peak=$kib
    r=$((r + 1))
done
cmp -s copy.txt in.txt && { echo "eolconv_bench: the copy was not converted" >&2; exit 1; }

median() { printf '%s\n' $1 | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
eol=$(median "$eol_times")
cpy=$(median "$cat_times")
echo "eolconv -u:      $(seconds "$eol") s (median of $rounds)"
echo "cat < in > out:  $(seconds "$cpy") s (median of $rounds)"
awk -v a="$eol" -v b="$cpy" 'BEGIN { printf "ratio:           %.2f (target <= 2.0)\n", a / b }'
mvt=$(median "$mv_times")
echo "reference, copy renamed over an old file: $(seconds "$mvt") s," \
     "$(awk -v a="$mvt" -v b="$cpy" 'BEGIN { printf "%.2f", a / b }') x the copy"
echo "eolconv peak RSS: $peak KiB (target < 8192 KiB)"
