#!/bin/sh
# Times pelkar's font search on a big directory: a DVI file that defines
# 20,000 distinct fonts, none of which has a TFM file, converted in a
# directory of 20,000 other files (the current directory, where every font
# is looked for first). Each directory is listed once per run, so the run
# stays well under the target of 2 s; the floor, measured in the same run,
# is a plain copy of the same bytes (the DVI file and the .msg written) and
# one listing of the directory.
#
# Usage: bench/pelkar_fonts_bench.sh [path/to/pelkar [path/to/other/pelkar]]
#   default program: build/release/dvitext/pelkar (cmake --preset release)
#   PELKAR_FONTS_BENCH_NAMES distinct fonts and files (default 20000)
# Target: pelkar < 2 s.
set -eu

cd "$(dirname -- "$0")/.."
prog=$(realpath -- "${1:-build/release/dvitext/pelkar}")
other=
[ "$#" -ge 2 ] && other=$(realpath -- "$2")
names=${PELKAR_FONTS_BENCH_NAMES:-20000}
. bench/pelkar_benchlib.sh
bench_programs pelkar_fonts_bench "$prog" ${other:+"$other"}
bench_tools pelkar_fonts_bench perl
bench_work_dir pelkar-fonts-bench ""
mkdir "$work/big"
cd "$work/big"
# The directory: names that no font's DOS form matches.
perl -e 'for (1 .. $ARGV[0]) { open(my $f, ">", "document$_.txt") or die; }' "$names"
# The DVI file: pre, one empty page, post with the font definitions.
perl -e '
    my $n = $ARGV[0];
    my $dvi = pack("CCNNNC", 247, 2, 25400000, 473628672, 1000, 0);
    my $bop = length $dvi;
    $dvi .= pack("C", 139) . pack("N", 1) . pack("N", 0) x 9 . pack("l>", -1) . pack("C", 140);
    my $post = length $dvi;
    $dvi .= pack("CNNNNNNnn", 248, $bop, 25400000, 473628672, 1000, 1000, 1000, 1, 1);
    for my $k (1 .. $n) {
        my $name = "missing$k";
        $dvi .= pack("CNNNNCC", 246, $k, 0, 655360, 655360, 0, length $name) . $name;
    }
    $dvi .= pack("CNC", 249, $post, 2) . pack("C", 223) x 4;
    print $dvi;
' "$names" > fonts.dvi


run() {
    t0=$(now)
    TeXfonts="$work/none/" "$1" -s* fonts >/dev/null
    t1=$(now)
    loaded=$(grep -ac 'TFM file can.t be opened' fonts.msg || true)
    t2=$(now)
    cat fonts.dvi fonts.msg > "$work/copy"
    ls -U . > "$work/listing"
    t3=$(now)
    awk -v who="$2" -v p=$((t1 - t0)) -v c=$((t3 - t2)) -v n="$loaded" 'BEGIN {
        printf "  %-6s %8.1f ms  floor %6.1f ms  ratio %7.1f  fonts reported missing %d  (target < 2 s: %s)\n",
            who, p / 1e6, c / 1e6, p / c, n, (p < 2e9 ? "met" : "MISSED")
    }'
}

echo "$names missing fonts in a directory of $names files"
run "$prog" pelkar
[ -n "$other" ] && run "$other" other
exit 0
