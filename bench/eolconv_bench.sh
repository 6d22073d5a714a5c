#!/bin/sh
# Times eolconv's three conversions on 256 MiB of text against the floor of
# any safe and durable in-place rewrite of the same file, measured in the
# same run: a user-space copy of the file into a new file whose data is then
# put on the disk (dd bs=64K conv=fdatasync), renamed over the original with
# mv, and the directory synced (sync .), the same syncs eolconv makes. Each
# round times, on fresh copies of the same input:
#
#   eolconv -u on CR LF text   against  dd conv=fdatasync + mv + sync .
#   eolconv -d on LF text      against  the same
#   eolconv -m on LF text      against  the same
#
# and, to show what the syncs cost, the same copy without them (dd + mv).
# The runs of a round go one right after the other, each after a sync so
# that none pays for another's dirty pages. The script prints the median
# times, for each conversion the median of its rounds' ratios to the synced
# floor (the target; a round's runs see the same load of the machine, so
# their ratio is steadier than either time) and to the copy without syncs,
# and eolconv's peak resident memory.
#
# Usage: bench/eolconv_bench.sh [path/to/eolconv]
#   default program: build/release/eolconv/eolconv (cmake --preset release)
#   EOLCONV_BENCH_MIB    size of each input in MiB (default 256)
#   EOLCONV_BENCH_ROUNDS rounds (default 7)
#   TMPDIR               where the files are made (the file system measured)
# Targets: each ratio to the synced floor <= 1.2; peak RSS <= 8 MiB.
set -eu

cd "$(dirname -- "$0")/.."
prog=$(realpath -- "${1:-build/release/eolconv/eolconv}")
mib=${EOLCONV_BENCH_MIB:-256}
rounds=${EOLCONV_BENCH_ROUNDS:-7}
[ -x "$prog" ] || { echo "eolconv_bench: no program at $prog (build the release preset)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "eolconv_bench: needs GNU time (/usr/bin/time)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/eolconv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# 1 MiB of lines from 0 to 120 characters (about 60 on average), repeated.
make_text() {  # $1: line end
    awk -v eol="$1" 'BEGIN {
        text = "The quick brown fox jumps over the lazy dog; 0123456789 ";
        while (length(text) < 120) text = text text;
        for (n = 0; size < 1048576; n++) {
            line = substr(text, 1, (n * 37) % 121) eol;
            printf "%s", line; size += length(line);
        }
    }' > chunk
    i=0
    while [ "$i" -lt "$mib" ]; do cat chunk; i=$((i + 1)); done
    rm chunk
}
make_text '\r\n' > crlf.txt
make_text '\n' > lf.txt
echo "inputs: crlf.txt $(wc -c < crlf.txt) bytes, lf.txt $(wc -c < lf.txt) bytes," \
     "$(wc -l < lf.txt) lines each; $rounds rounds"

now() { date +%s%N; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }
median() { printf '%s\n' $1 | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

peak=0
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", a / b }'; }
# Times one conversion, its floor and the copy without syncs on fresh copies
# of the input; appends the times to the lists named conv_<tag>, floor_<tag>
# and plain_<tag>, and the ratios to ratio_<tag> and plainratio_<tag>.
measure() {  # $1 tag, $2 option, $3 input
    cp "$3" conv.txt
    cp "$3" floor.txt
    cp "$3" plain.txt
    sync
    t0=$(now)
    /usr/bin/time -o rss -f %M "$prog" "$2" conv.txt
    t1=$(now)
    sync
    t2=$(now)
    dd if=floor.txt of=floor.new bs=64K conv=fdatasync status=none && mv floor.new floor.txt &&
        sync .
    t3=$(now)
    sync
    t4=$(now)
    dd if=plain.txt of=plain.new bs=64K status=none && mv plain.new plain.txt
    t5=$(now)
    eval "conv_$1=\"\${conv_$1:-} $((t1 - t0))\""
    eval "floor_$1=\"\${floor_$1:-} $((t3 - t2))\""
    eval "plain_$1=\"\${plain_$1:-} $((t5 - t4))\""
    eval "ratio_$1=\"\${ratio_$1:-} $(ratio $((t1 - t0)) $((t3 - t2)))\""
    eval "plainratio_$1=\"\${plainratio_$1:-} $(ratio $((t1 - t0)) $((t5 - t4)))\""
    kib=$(tail -n 1 rss)
    [ "$kib" -gt "$peak" ] && peak=$kib
    cmp -s conv.txt "$3" && { echo "eolconv_bench: eolconv $2 changed nothing" >&2; exit 1; }
    rm -f conv.txt floor.txt plain.txt
}

r=0
while [ "$r" -lt "$rounds" ]; do
    measure u -u crlf.txt
    measure d -d lf.txt
    measure m -m lf.txt
    r=$((r + 1))
done

status=0
report() {  # $1 tag, $2 description
    eval "c=\$(median \"\$conv_$1\")"
    eval "f=\$(median \"\$floor_$1\")"
    eval "p=\$(median \"\$plain_$1\")"
    eval "ratio=\$(median \"\$ratio_$1\")"
    eval "plainratio=\$(median \"\$plainratio_$1\")"
    ratio=$(awk -v r="$ratio" 'BEGIN { printf "%.2f", r }')
    plainratio=$(awk -v r="$plainratio" 'BEGIN { printf "%.2f", r }')
    printf '%-24s %s s   synced floor: %s s   ratio %s (target <= 1.2)\n' \
        "$2" "$(seconds "$c")" "$(seconds "$f")" "$ratio"
    printf '%-24s %-7s   without syncs (dd + mv): %s s   ratio %s\n' \
        "" "" "$(seconds "$p")" "$plainratio"
    awk -v r="$ratio" 'BEGIN { exit !(r > 1.2) }' && status=1
    return 0
}
report u "eolconv -u, CR LF text:"
report d "eolconv -d, LF text:"
report m "eolconv -m, LF text:"
echo "eolconv peak RSS: $peak KiB (target <= 8192 KiB)"
[ "$peak" -le 8192 ] || status=1
[ "$status" -eq 0 ] && echo "eolconv_bench: within the targets" || echo "eolconv_bench: OVER a target"
exit 0
