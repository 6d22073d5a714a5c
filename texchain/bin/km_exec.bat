#!/bin/sh
# km_exec.bat -- the work-bench's composing script, for TeX Live.
#
# Usage: km_exec.bat LETTERS PROGRAM [ARGUMENT...]
#   LETTERS  the language letter (b Babel, f French) and the engine letter
#            (t TeX, x TeX--XeT), for example ft;
#   PROGRAM  tex or tex--xet (compose: ARGUMENTS are the format &plain or
#            &latex and the document's base name), one of the tool scripts
#            pelkar.bat, doarab.bat, doarabnt.bat, dvicopy.bat, dvitype.bat,
#            makeindx.exe or bibtex.exe (ARGUMENTS: the base name), or a
#            format-generation script (plain.bat, latex.bat, plainxet.bat,
#            latexxet.bat, or any other .bat beside this script or in its
#            gen_frm directory);
# run in the document's directory. Composing is a complete build of the
# document (TeX as often as needed, BibTeX, MakeIndex, then NAME.pdf: see
# kmbuild.sh); a UTF-8 document that holds Arabic script is filtered with
# tavrelin first, through doarab.bat. The letters reach the tools in the
# environment as KOLMEX_LETTERS. When standard input is a terminal (the
# work-bench's terminal window), the script waits for Enter before it ends,
# so that TeX's messages can be read.
set -eu
. "$(dirname -- "$(readlink -f -- "$0" 2>/dev/null || printf '%s' "$0")")/kmlib.sh"
km_init "$0"

# Waits for Enter at the end, whatever the outcome, when a user is there.
km_pause() {
    _status=$?
    km_cleanup
    if [ -t 0 ] && [ -z "${KOLMEX_NO_PAUSE:-}" ]; then
        printf '%s\n' "--- $km_prog finished (status $_status). Press Enter to close this window."
        read -r _answer || true
    fi
    exit "$_status"
}
trap km_pause EXIT
# A signal ends the script through its EXIT trap.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

[ "$#" -ge 1 ] || km_die "usage: $km_prog LETTERS PROGRAM [ARGUMENT...]"

case $1 in
    [bfBF][txTX])
        letters=$(printf '%s' "$1" | tr 'BFTX' 'bftx')
        shift ;;
    *)
        # Nothing chosen yet in the configuration: the front-end then sends
        # no letters at all. Babel and TeX are the neutral choice.
        letters=bt
        km_say "no language and engine letters given; using $letters (Babel, TeX)" ;;
esac
[ "$#" -ge 1 ] || km_die "usage: $km_prog LETTERS PROGRAM [ARGUMENT...]"
language=${letters%?}
KOLMEX_LETTERS=$letters
export KOLMEX_LETTERS

program=$1
shift
# DOS names are case-insensitive.
lower=$(printf '%s' "$program" | tr 'A-Z' 'a-z')

# compose XET FORMAT NAME [WORD...]
compose() {
    xet=$1
    shift
    [ "$#" -ge 1 ] || km_die "nothing to compose: give the format and the document's name"
    case $1 in
        '&'* | '^&'*) format=$1; shift ;;
        *) format= ;;
    esac
    [ "$#" -ge 1 ] || km_die "nothing to compose: no document name after the format"
    km_refuse_extra "$@"
    name=$(km_base_name "$1") || exit 1
    # A UTF-8 document typed with Arabic letters goes through the Arabic
    # filter first, as doarab.bat does, under the front-end's work name.
    if [ -f "./$name.tex" ] && km_has_arabic_script "./$name.tex"; then
        km_say "$name.tex holds Arabic script: filtering it with tavrelin before TeX (as doarab.bat)"
        if [ "$xet" = 1 ]; then KOLMEX_LETTERS=${language}x; else KOLMEX_LETTERS=${language}t; fi
        if [ -n "$format" ]; then
            km_run "$km_here/doarab.bat" "$format" xxxxxxx "$name"
        else
            km_run "$km_here/doarab.bat" xxxxxxx "$name"
        fi
        return
    fi
    km_compose "$language" "$xet" "$format" "$name"
}

# run_tool PROGRAM WORD...: PROGRAM is TeX Live's program; the first word is
# the document's base name.
run_tool() {
    tool=$1
    shift
    [ "$#" -ge 1 ] || km_die "no document name given to $tool"
    km_refuse_extra "$@"
    name=$(km_base_name "$1") || exit 1
    path=$(km_need_program "$tool") || exit 1
    case $tool in
        makeindex)
            [ -f "./$name.idx" ] || km_die "no index file $name.idx in $(pwd) (compose a document that makes an index first)"
            km_run "$path" -o "./$name.ind" -t "./$name.ilg" "./$name.idx" ;;
        bibtex)
            [ -f "./$name.aux" ] || km_die "no file $name.aux in $(pwd) (compose the document with LaTeX first)"
            km_run "$path" "./$name" ;;
    esac
}

# find_script NAME LOWER-CASE-NAME: the script NAME, looked up as kolmex
# looks up programs: in the KOLMEX directory first (so that a script of the
# user's own there replaces the suite's), then beside this script, then in
# the format-generation directory. KOLMEX is skipped when it is relative,
# when it is the current (document's) directory, and when it is not
# trusted (see km_user_dir); a script there is taken only when it is itself
# trusted (see km_trusted_file), and then by its resolved path, the one
# that was checked. Prints the path to run.
find_script() {
    [ "$2" != "$1" ] || set -- "$1"
    user_dir=$(km_user_dir)
    if [ -n "$user_dir" ]; then
        for name in "$@"; do
            candidate=$user_dir/$name
            [ -e "$candidate" ] || [ -L "$candidate" ] || continue
            if km_trusted_file "$candidate"; then
                return 0
            fi
            km_say "not running $candidate: a script in KOLMEX must be (its links followed) a regular file that belongs to you or to root and that only its owner may write, in a directory trusted as KOLMEX is"
        done
    fi
    for dir in "$km_here" "$km_gen_dir"; do
        for name in "$@"; do
            candidate=$dir/$name
            if [ -f "$candidate" ]; then
                printf '%s\n' "$candidate"
                return 0
            fi
        done
    done
    return 1
}

case $lower in
    tex)
        compose 0 "$@" ;;
    tex--xet)
        compose 1 "$@" ;;
    makeindx.exe | makeindex | makeindx)
        run_tool makeindex "$@" ;;
    bibtex.exe | bibtex)
        run_tool bibtex "$@" ;;
    */*)
        km_die "the program is named without a directory: $program" ;;
    *.bat)
        script=$(find_script "$program" "$lower") ||
            km_die "cannot find $program in KOLMEX, beside $km_prog ($km_here) or in $km_gen_dir"
        [ -x "$script" ] || km_die "$script is not executable"
        km_run "$script" "$@" ;;
    *)
        km_die "unknown program $program (see km_exec.bat's usage)" ;;
esac
