# testlib.sh -- shared by the TeX chain's tests; sourced.
#
# The tests run the scripts installed into the test prefix ($KM_PREFIX, made
# by the texchain.install fixture) with the real TeX Live, each in a fresh
# temporary directory. Every TeX Live per-user tree points into that
# directory, so formats and fonts of the machine's user never change what a
# test sees, and a test writes nothing outside it.
set -u

: "${KM_PREFIX:?KM_PREFIX must name the test prefix}"
KM_SHARE=$KM_PREFIX/share/kolmex
KM_BIN=$KM_SHARE/bin
KM_GEN=$KM_SHARE/gen_frm
KM_SAMPLES=$KM_SHARE/samples
# kolmex-start and the programs.
KM_PROGRAMS=$KM_PREFIX/bin

T=$(mktemp -d "${TMPDIR:-/tmp}/kmtest.XXXXXX")
trap 'rm -rf -- "$T"' EXIT
mkdir -p "$T/texmf-home" "$T/texmf-var" "$T/texmf-config"
TEXMFHOME=$T/texmf-home
TEXMFVAR=$T/texmf-var
TEXMFCONFIG=$T/texmf-config
export TEXMFHOME TEXMFVAR TEXMFCONFIG
# The scripts keep their build directories in the user's cache: the test's own.
XDG_CACHE_HOME=$T/cache
export XDG_CACHE_HOME
unset TEXINPUTS TeXfonts TeXroot KOLMEX_LETTERS KOLMEX_BIN_DIR 2>/dev/null || true

km_failures=0

fail() {
    printf 'FAIL: %s\n' "$*"
    km_failures=$((km_failures + 1))
}

note() {
    printf '%s\n' "-- $*"
}

# run_in DIR COMMAND...: runs COMMAND in DIR with no terminal (standard input
# from /dev/null), bounded in time; sets rc and out (the file holding its
# standard output and error).
out=$T/last-output
run_in() {
    _dir=$1
    shift
    rc=0
    (cd -- "$_dir" && exec timeout 120 "$@") </dev/null >"$out" 2>&1 || rc=$?
    if [ "$rc" -eq 124 ]; then
        fail "timed out: $*"
    fi
}

show_output() {
    sed 's/^/   | /' "$out"
}

expect_rc() {
    if [ "$rc" -ne "$1" ]; then
        fail "$2: exit status $rc, expected $1"
        show_output
    fi
}

expect_failure() {
    if [ "$rc" -eq 0 ]; then
        fail "$1: exit status 0, expected a failure"
        show_output
    fi
}

expect_output() {
    if ! grep -F -q -- "$1" "$out"; then
        fail "$2: the output lacks: $1"
        show_output
    fi
}

expect_no_output() {
    if grep -F -q -- "$1" "$out"; then
        fail "$2: the output holds: $1"
        show_output
    fi
}

expect_file() {
    [ -f "$1" ] || fail "$2: no file $1"
}

expect_no_file() {
    [ ! -e "$1" ] || fail "$2: $1 should not exist"
}

expect_grep() {
    if ! grep -F -q -- "$1" "$2" 2>/dev/null; then
        fail "$3: $2 lacks: $1"
    fi
}

expect_no_grep() {
    if grep -F -q -- "$1" "$2" 2>/dev/null; then
        fail "$3: $2 holds: $1"
    fi
}

# expect_no_tex_error LOG WHAT: the TeX log reports no error ("! " lines).
expect_no_tex_error() {
    if grep -q '^! ' "$1" 2>/dev/null; then
        fail "$2: TeX reported an error in $1:"
        grep -A3 '^! ' "$1" | sed 's/^/   | /'
    fi
}

# expect_listing DIR NAME...: DIR holds exactly these entries (hidden ones
# included).
expect_listing() {
    _dir=$1
    shift
    _want=$(for _n in "$@"; do printf '%s\n' "$_n"; done | LC_ALL=C sort)
    _have=$(cd -- "$_dir" && for _n in * .[!.]* ..?*; do [ -e "$_n" ] && printf '%s\n' "$_n"; done | LC_ALL=C sort)
    if [ "$_want" != "$_have" ]; then
        fail "files in $_dir differ from the expected ones"
        printf '   expected:\n%s\n   found:\n%s\n' "$(printf '%s\n' "$_want" | sed 's/^/     /')" \
            "$(printf '%s\n' "$_have" | sed 's/^/     /')"
    fi
}

# The first line of a TeX log names the format: "(preloaded format=NAME ...".
log_format() {
    sed -n '1s/.*(preloaded format=\([A-Za-z]*\).*/\1/p' "$1"
}

# pelkar_finds_fonts_itself: true when the installed pelkar finds TFM files
# through kpathsea and keeps long names (the pelkar of this suite's version,
# which answers --version; an older one does neither).
pelkar_finds_fonts_itself() {
    _v=$("$KM_PROGRAMS/pelkar" --version 2>/dev/null </dev/null) || return 1
    case $_v in
        'pelkar (Kolmex) '*) return 0 ;;
    esac
    return 1
}

# tavrelin_reads_utf8: true when the installed tavrelin has the -utf8 option
# (the tavrelin of this suite's version, which answers --version).
tavrelin_reads_utf8() {
    _v=$("$KM_PROGRAMS/tavrelin" --version 2>/dev/null </dev/null) || return 1
    case $_v in
        'tavrelin (Kolmex) '*) return 0 ;;
    esac
    return 1
}

# expect_unchanged FILE COPY WHAT: FILE is a regular file with COPY's bytes.
expect_unchanged() {
    if [ -L "$1" ] || [ ! -f "$1" ] || ! cmp -s "$1" "$2"; then
        fail "$3: $1 was changed"
    fi
}

# expect_regular FILE WHAT: FILE is a regular file (no longer a link).
expect_regular() {
    if [ -L "$1" ] || [ ! -f "$1" ]; then
        fail "$2: $1 is not a regular file"
    fi
}

# Another user: the tests that run the scripts as an unprivileged user run
# them as this one (nobody), when root may switch to it.
KM_OTHER_UID=65534
other_user_available() {
    [ "$(id -u)" = 0 ] &&
        setpriv --reuid="$KM_OTHER_UID" --regid="$KM_OTHER_UID" --clear-groups true 2>/dev/null
}

# as_other COMMAND...: runs COMMAND as the other user.
as_other() {
    setpriv --reuid="$KM_OTHER_UID" --regid="$KM_OTHER_UID" --clear-groups "$@"
}

# reachable_dir: sets R to a new directory that every user can enter (mode
# 0755 under /tmp), removed when the test ends. The test's own $T, like
# the build tree, may lie where another user cannot reach (a 0700 home
# directory, a mktemp -d directory).
km_reachable=
reachable_dir() {
    R=$(mktemp -d /tmp/kmreach.XXXXXX) || return 1
    chmod 0755 "$R"
    km_reachable="$km_reachable $R"
    trap 'rm -rf -- "$T" $km_reachable' EXIT
}

# copy_prefix DIR: copies the test prefix into DIR (made by reachable_dir)
# and prints the copy's script directory, which the other user can run.
copy_prefix() {
    cp -a -- "$KM_PREFIX" "$1/prefix" && chmod -R go+rX -- "$1/prefix" &&
        printf '%s\n' "$1/prefix/share/kolmex/bin"
}

finish() {
    if [ "$km_failures" -ne 0 ]; then
        printf '%s failure(s)\n' "$km_failures"
        exit 1
    fi
    printf 'all checks passed\n'
    exit 0
}
