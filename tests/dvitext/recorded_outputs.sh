#!/bin/sh
# pelkar's outputs on the committed DVI files (the test documents and the
# fuzz seeds), compared with the outputs recorded in tests/dvitext/recorded/:
# for every file, several page selections and font settings, the exit
# status, standard output and error, the .doc and the .msg file.
#
# Usage: tests/dvitext/recorded_outputs.sh [--record] [--option OPT]... PELKAR
#   --record      writes the recorded outputs anew instead of comparing
#   --option OPT  puts OPT before the options of every run (for an option
#                 that must keep the recorded outputs as they are)
# PELKAR_RECORDED_OPTIONS (words separated by blanks) adds options the same
# way. Status 0 when every output is the recorded one; 1 otherwise, with the
# differences shown.
set -eu

here=$(cd "$(dirname -- "$0")" && pwd)
record=0
extra=${PELKAR_RECORDED_OPTIONS:-}
while [ "$#" -gt 1 ]; do
    case $1 in
    --record) record=1; shift ;;
    --option) extra="$extra $2"; shift 2 ;;
    *) break ;;
    esac
done
[ "$#" -eq 1 ] || { echo "usage: $0 [--record] [--option OPT]... PELKAR" >&2; exit 2; }
prog=$(realpath -- "$1")
[ -x "$prog" ] || { echo "recorded_outputs: no program at $prog" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/pelkar-recorded.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
# The fonts: in one folder, and deeper in a tree searched below its top.
mkdir fonts deep deep/a deep/a/b
cp "$here"/data/tfm/*.tfm fonts/
cp "$here"/data/tfm/*.tfm deep/a/b/

# The page selections, one run each (";" separates them).
selections='-s*;-s1 -p1;-s2.* -p2;-s*.*.3;-p1;-s999;-s1.x'
# The font settings: TeXfonts, or "-" for none (TeX Live's fonts).
fonts='fonts/;deep//;nowhere/;-'

# run_case NAME FONTS ARGS...: one run, written to standard output. The
# extra options go before ARGS but are not shown, so that the outputs can
# be compared with those recorded without them.
run_case() {
    name=$1 font=$2
    shift 2
    rm -f "$name.doc" "$name.msg"
    echo "=== pelkar $* ($(if [ "$font" = - ]; then echo 'no TeXfonts'; else echo "TeXfonts=$font"; fi))"
    set +e
    # shellcheck disable=SC2086 # the words of the extra options
    # Only the path, and the leak checker's settings in a sanitizer build.
    if [ "$font" = - ]; then
        env -i PATH="$PATH" HOME="$work" ${LSAN_OPTIONS:+LSAN_OPTIONS="$LSAN_OPTIONS"} \
            "$prog" $extra "$@" < stdin.txt > out.txt 2> err.txt
    else
        env -i PATH="$PATH" HOME="$work" ${LSAN_OPTIONS:+LSAN_OPTIONS="$LSAN_OPTIONS"} \
            TeXfonts="$font" "$prog" $extra "$@" < stdin.txt > out.txt 2> err.txt
    fi
    status=$?
    set -e
    echo "status $status"
    for part in out.txt err.txt "$name.doc" "$name.msg"; do
        echo "--- $part $(wc -c < "$part" 2>/dev/null || echo absent)"
        [ -f "$part" ] && cat "$part"
        echo
    done
}

failed=0
for dvi in "$here"/data/*.dvi "$here"/fuzz/seeds/dvi/*.dvi; do
    name=$(basename "$dvi" .dvi)
    cp "$dvi" "$name.dvi"
    {
        IFS=';'
        for font in $fonts; do
            for selection in $selections; do
                IFS=' '
                : > stdin.txt
                # shellcheck disable=SC2086 # the words of the options
                run_case "$name" "$font" $selection "$name"
                IFS=';'
            done
        done
        IFS=' '
        # No options: the questions are answered on standard input.
        printf '2\n\n' > stdin.txt
        run_case "$name" fonts/ "$name"
    } > "$name.out"
    expected="$here/recorded/$name.out"
    if [ "$record" = 1 ]; then
        cp "$name.out" "$expected"
    elif ! cmp -s "$name.out" "$expected"; then
        echo "recorded_outputs: $name.dvi: the outputs differ from $expected" >&2
        diff -a "$expected" "$name.out" | head -40 >&2 || true
        failed=1
    fi
done
[ "$record" = 1 ] && echo "recorded_outputs: outputs recorded in $here/recorded"
exit "$failed"
