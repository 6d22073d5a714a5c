#!/bin/sh
# Sets up what is missing, builds the suite and runs the whole test suite:
# the libFuzzer runs, the sanitizer build and the release build. Besides the
# programs' tests, CTest builds the Debian package with CPack and checks it
# (package.contents: its files, Depends, desktop entry, AppStream metadata).
set -u
cd "$(dirname -- "$0")"
setup/install-deps.sh build test run || exit 1
setup/check-format.sh || exit 1

jobs=$(nproc 2>/dev/null || echo 2)
failed=0

run_preset() {
    preset=$1
    echo "==> configure, build and test: $preset"
    if cmake --preset "$preset" >/dev/null &&
       cmake --build --preset "$preset" -j "$jobs"; then
        ctest --preset "$preset" -j "$jobs" || failed=1
    else
        echo "test.sh: the $preset build failed" >&2
        failed=1
    fi
}

run_preset fuzz
run_preset sanitize
run_preset release

if [ "$failed" -ne 0 ]; then
    echo "test.sh: some builds or tests FAILED" >&2
    exit 1
fi
