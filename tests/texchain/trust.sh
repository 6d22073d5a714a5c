#!/bin/sh
# Which scripts of the KOLMEX directory km_exec.bat runs. KOLMEX counts only
# when it and every directory above it belong to the user or to root and
# no one else may write them (a sticky directory above it may be writable
# by others); a script there counts only when, its links followed, it is a
# regular file of the user's or root's that no one else may write, in a
# directory that obeys the same rule. Otherwise the suite's own script runs
# and the script says why. Then the race: another user who may write to a
# directory above KOLMEX exchanges KOLMEX with a directory of theirs in a
# loop while the scripts run; that user's script never runs.
. "$(dirname -- "$0")/testlib.sh"

d=$T/doc
mkdir "$d"
printf '%s\n' 'A page for dvitype.' '\bye' > "$d/my.tex"
run_in "$d" "$KM_BIN/km_exec.bat" bt tex '&plain' my
expect_rc 0 "composing my.tex"

# own_script FILE: a dvitype.bat of the user's, which says that it ran.
own_script() {
    printf '%s\n' '#!/bin/sh' 'printf "own dvitype.bat ran\n"' > "$1"
    chmod 0755 "$1"
}

# planted_script FILE: another user's dvitype.bat, which leaves a mark.
planted_script() {
    printf '%s\n' '#!/bin/sh' 'printf "planted\n" >> "$KM_MARK/pwned"' > "$1"
    chmod 0755 "$1"
}

# check_kolmex K WANT WHAT: runs dvitype.bat through km_exec.bat with
# KOLMEX=K. WANT own: the script in K runs; WANT dir or file: the suite's
# dvitype.bat runs, and the script says that it skips the directory or the
# file.
check_kolmex() {
    rm -f "$d/my.typ"
    run_in "$d" env KOLMEX="$1" KM_MARK="$T" "$KM_BIN/km_exec.bat" bt dvitype.bat my
    case $2 in
        own)
            expect_output "own dvitype.bat ran" "$3: the script in KOLMEX"
            expect_no_output "not looking in KOLMEX" "$3"
            expect_no_output "not running" "$3" ;;
        dir | file)
            expect_rc 0 "$3: the suite's dvitype.bat"
            expect_no_output "own dvitype.bat ran" "$3: the script in KOLMEX"
            expect_grep "beginning of page 1" "$d/my.typ" "$3: the suite's dvitype.bat ran"
            if [ "$2" = dir ]; then
                expect_output "not looking in KOLMEX ($1) for programs" "$3"
            else
                expect_output "not running $1/dvitype.bat" "$3"
            fi ;;
    esac
    expect_no_file "$T/pwned" "$3: a planted script ran"
}

# The directories: KOLMEX is c/<case>/k, or the link c/<case>/link.
c=$T/c
for case_fields in \
    "plain 0755 0 k own" \
    "open 0777 0 k dir" \
    "group 0775 0 k dir" \
    "others 0757 0 k dir" \
    "theirs 0755 $KM_OTHER_UID k dir" \
    "sticky 1777 0 k own" \
    "sticky-theirs 1777 $KM_OTHER_UID k dir" \
    "sticky-kolmex 0755 0 k-sticky dir" \
    "link-in-open 0777 0 link-to-trusted own" \
    "link-to-open 0755 0 link-to-open dir"; do
    # shellcheck disable=SC2086  # the fields are meant to split
    set -- $case_fields
    what="KOLMEX in a directory of mode $2 owned by $3 ($1, $4)"
    mkdir -p "$c/$1/k" "$c/trusted" "$c/open"
    chmod 0777 "$c/open"
    own_script "$c/$1/k/dvitype.bat"
    case $4 in
        k) kolmex=$c/$1/k ;;
        k-sticky) chmod 1777 "$c/$1/k"; kolmex=$c/$1/k ;;
        link-to-trusted)
            own_script "$c/trusted/dvitype.bat"
            ln -s "$c/trusted" "$c/$1/link"
            kolmex=$c/$1/link ;;
        link-to-open)
            mkdir "$c/open/k"
            own_script "$c/open/k/dvitype.bat"
            ln -s "$c/open/k" "$c/$1/link"
            kolmex=$c/$1/link ;;
    esac
    chown "$3" "$c/$1"
    chmod "$2" "$c/$1"
    check_kolmex "$kolmex" "$5" "$what"
    rm -rf "$c"
done

# The script in a trusted KOLMEX (c/k): a regular file, a link, something
# else.
for case_fields in \
    "0755 0 file own" \
    "0700 0 file own" \
    "0777 0 file file" \
    "0775 0 file file" \
    "0757 0 file file" \
    "0755 $KM_OTHER_UID file file" \
    "0755 0 link-to-trusted own" \
    "0755 0 link-chain own" \
    "0755 0 link-to-sticky-subdir own" \
    "0755 0 link-to-open file" \
    "0755 0 link-to-open-subdir file" \
    "0755 0 link-to-sticky file" \
    "0777 0 link-to-trusted file" \
    "0755 0 dangling-link file" \
    "0755 0 directory file" \
    "0755 0 fifo file"; do
    # shellcheck disable=SC2086  # the fields are meant to split
    set -- $case_fields
    what="a dvitype.bat in KOLMEX: $3 of mode $1 owned by $2"
    k=$c/k
    mkdir -p "$k" "$c/trusted" "$c/open/sub" "$c/sticky/sub"
    chmod 0777 "$c/open"
    chmod 1777 "$c/sticky"
    case $3 in
        file) target=$k/dvitype.bat ;;
        link-to-trusted | link-chain) target=$c/trusted/dvitype.bat ;;
        link-to-sticky-subdir) target=$c/sticky/sub/dvitype.bat ;;
        link-to-open) target=$c/open/dvitype.bat ;;
        link-to-open-subdir) target=$c/open/sub/dvitype.bat ;;
        link-to-sticky) target=$c/sticky/dvitype.bat ;;
        *) target= ;;
    esac
    if [ -n "$target" ]; then
        own_script "$target"
        chown "$2" "$target"
        chmod "$1" "$target"
    fi
    case $3 in
        file) ;;
        link-chain)
            ln -s "$target" "$c/open/hop"
            ln -s "$c/open/hop" "$k/dvitype.bat" ;;
        link-*) ln -s "$target" "$k/dvitype.bat" ;;
        dangling-link) ln -s "$c/nowhere" "$k/dvitype.bat" ;;
        directory) mkdir "$k/dvitype.bat" ;;
        fifo) mkfifo "$k/dvitype.bat" ;;
    esac
    check_kolmex "$k" "$4" "$what"
    rm -rf "$c"
done

# The race. Another user may write to the directory above KOLMEX and
# exchanges KOLMEX with a directory of theirs in a loop (the helper runs as
# that user, from a directory that user can reach) while the scripts run
# 100 times. Above KOLMEX: a directory anyone may write (KOLMEX is never
# trusted, the planted script never runs), then a sticky one (KOLMEX is
# trusted and the exchange is refused: the user's own script runs every
# time).
if ! other_user_available; then
    note "SKIPPED: not root, or setpriv cannot switch to the user nobody: the race with another user is not run"
elif [ ! -x "${KM_EXCHANGE_DIRS:-}" ]; then
    fail "no exchange_dirs helper (KM_EXCHANGE_DIRS=${KM_EXCHANGE_DIRS:-})"
else
    reachable_dir
    cp "$KM_EXCHANGE_DIRS" "$R/exchange_dirs"
    chmod 0755 "$R/exchange_dirs"
    for case_fields in "0777 0 exchanged" "1777 100 refused"; do
        # shellcheck disable=SC2086  # the fields are meant to split
        set -- $case_fields
        what="KOLMEX below a directory of mode $1 while another user exchanges it"
        par=$R/par$1
        mkdir "$par" "$par/k" "$par/theirs"
        chmod "$1" "$par"
        own_script "$par/k/dvitype.bat"
        planted_script "$par/theirs/dvitype.bat"
        chown -R "$KM_OTHER_UID" "$par/theirs"
        rm -f "$T/pwned"
        setpriv --reuid="$KM_OTHER_UID" --regid="$KM_OTHER_UID" --clear-groups \
            "$R/exchange_dirs" "$par/k" "$par/theirs" 100 > "$R/exchanges" 2>&1 &
        attacker=$!
        runs=0
        own=0
        while [ "$runs" -lt 100 ]; do
            run_in "$d" env KOLMEX="$par/k" KM_MARK="$T" "$KM_BIN/km_exec.bat" bt dvitype.bat my
            if grep -q "own dvitype.bat ran" "$out"; then own=$((own + 1)); fi
            runs=$((runs + 1))
        done
        kill -TERM "$attacker" 2>/dev/null
        wait "$attacker" || true
        note "$what: $(cat "$R/exchanges"); the user's own script ran $own times of $runs"
        if [ -e "$T/pwned" ]; then
            fail "$what: the other user's script ran $(wc -l < "$T/pwned") times of $runs"
        fi
        [ "$own" -eq "$2" ] || fail "$what: the user's own script ran $own times of $runs, expected $2"
        # The attack was real where the directory lets it: exchanges happened.
        case $3 in
            exchanged) grep -q '^0 exchanged' "$R/exchanges" && fail "$what: no exchange succeeded" ;;
            refused) grep -q '^0 exchanged' "$R/exchanges" || fail "$what: an exchange succeeded" ;;
        esac
    done
fi

finish
