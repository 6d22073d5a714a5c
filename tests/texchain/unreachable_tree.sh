#!/bin/sh
# The tests that run the scripts as another user pass wherever the tree
# lies: the installed prefix is copied into a directory no other user may
# enter (as a tree in a 0700 home directory or in a mktemp -d directory is),
# and those tests run on that copy.
. "$(dirname -- "$0")/testlib.sh"

if ! other_user_available; then
    note "SKIPPED: not root, or setpriv cannot switch to the user nobody: no test here needs another user"
    finish
fi
hidden=$(mktemp -d "${TMPDIR:-/tmp}/kmhidden.XXXXXX")
trap 'rm -rf -- "$T" "$hidden"' EXIT
chmod 0700 "$hidden"
cp -a -- "$KM_PREFIX" "$hidden/prefix"
# The other user cannot reach the copy.
if as_other test -r "$hidden/prefix/share/kolmex/bin/km_exec.bat" 2>/dev/null; then
    fail "the other user can read $hidden/prefix"
fi
for test in names.sh trust.sh; do
    rc=0
    KM_PREFIX=$hidden/prefix sh "$KM_SOURCE_DIR/tests/texchain/$test" >"$out" 2>&1 || rc=$?
    expect_rc 0 "$test on a prefix in a directory other users cannot enter"
done

finish
