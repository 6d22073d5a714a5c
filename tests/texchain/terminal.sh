#!/bin/sh
# km_exec.bat in a terminal (the work-bench's terminal window, here a
# pseudo-terminal made by script(1)): TeX runs interactively and can be
# answered, and the script waits for Enter before it ends, so that the
# window stays open until the user has read TeX's messages.
. "$(dirname -- "$0")/testlib.sh"

if ! command -v script >/dev/null 2>&1; then
    fail "script(1) is needed to give the test a terminal (Debian package bsdutils)"
    finish
fi

d=$T/doc
mkdir "$d"
printf '%s\n' '#!/bin/sh' "cd '$d' && exec '$KM_BIN/km_exec.bat' bt tex '&plain' doc" > "$T/run.sh"

# in_terminal SECONDS: runs $T/run.sh in a pseudo-terminal fed by the
# standard input; writes its output into $out and its status into $T/rc
# (it runs at the end of a pipeline, in a subshell); then read_rc sets rc.
in_terminal() {
    _rc=0
    timeout "$1" script -qec "sh $T/run.sh" /dev/null >"$out" 2>&1 || _rc=$?
    printf '%s\n' "$_rc" > "$T/rc"
}
read_rc() {
    rc=$(cat "$T/rc")
}

printf '%s\n' 'Hello.' '\bye' > "$d/doc.tex"
(sleep 1; printf '\n') | in_terminal 60
read_rc
expect_rc 0 "composing in a terminal"
expect_output "Press Enter to close this window" "composing in a terminal"
expect_no_output "nonstopmode" "composing in a terminal"
expect_file "$d/doc.dvi" "composing in a terminal"

# Without Enter the script does not end.
rm -f "$d/doc.dvi"
sleep 5 | in_terminal 4
read_rc
[ "$rc" -eq 124 ] || fail "the script ended without waiting for Enter (status $rc)"
expect_file "$d/doc.dvi" "composing in a terminal, waiting"

# A TeX error stops TeX, which waits for the user's answer ("x" to quit).
printf '%s\n' 'Hello \undefinedcommand.' '\bye' > "$d/doc.tex"
(sleep 1; printf 'x\n'; sleep 1; printf '\n') | in_terminal 60
read_rc
expect_rc 1 "a TeX error in a terminal"
expect_output "? x" "a TeX error in a terminal"
expect_output "finished (status 1). Press Enter" "a TeX error in a terminal"

finish
