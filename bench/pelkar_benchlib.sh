# Shared by the pelkar benches (sourced, not run): the checks of the
# programs and tools a bench needs, its work directory, and its clock.

# bench_programs BENCH PROGRAM...: each PROGRAM is an executable, or the
# bench stops with status 2.
bench_programs() {
    _bp_bench=$1
    shift
    for _bp in "$@"; do
        [ -x "$_bp" ] || { echo "$_bp_bench: no program at $_bp (build the release preset)" >&2; exit 2; }
    done
}

# bench_tools BENCH TOOL...: each TOOL is on PATH, or the bench stops with
# status 2.
bench_tools() {
    _bt_bench=$1
    shift
    for _bt in "$@"; do
        command -v "$_bt" >/dev/null || { echo "$_bt_bench: needs $_bt" >&2; exit 2; }
    done
}

# bench_work_dir BENCH KEEP: makes the bench's work directory, removed at the
# end, or moved to KEEP (made anew) when KEEP is not empty, and makes it
# current. Sets `work`.
bench_work_dir() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
    if [ -n "$2" ]; then
        _bw_keep=$(realpath -m -- "$2")
        # shellcheck disable=SC2064  # the names are fixed now
        trap "rm -rf '$_bw_keep' && mv '$work' '$_bw_keep' && echo '$1: kept in $_bw_keep'" EXIT
    else
        # shellcheck disable=SC2064
        trap "rm -rf '$work'" EXIT
    fi
    cd "$work"
}

# The clock in nanoseconds, and the median of the numbers on standard input.
now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# bench_ten DOC DOC_OUT MSG_OUT PROGRAM [OPTION...]: the time of ten runs of
# PROGRAM OPTION... -s* DOC, then of ten runs of the floor of its job (cat of
# DOC.dvi, then of DOC_OUT and MSG_OUT into a file), in ns, on one line.
bench_ten() {
    ten_doc=$1 ten_doc_out=$2 ten_msg_out=$3
    shift 3
    ten_t0=$(now)
    for _ in 1 2 3 4 5 6 7 8 9 10; do "$@" -s* "$ten_doc" >/dev/null; done
    ten_t1=$(now)
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        cat "$ten_doc.dvi" > cat.out
        cat "$ten_doc_out" "$ten_msg_out" > cat.out
    done
    ten_t2=$(now)
    echo "$((ten_t1 - ten_t0)) $((ten_t2 - ten_t1))"
}
