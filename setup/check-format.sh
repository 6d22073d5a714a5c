#!/bin/sh
# Fails when a C++ source of the repository differs from the house format
# (.clang-format, as clang-format 14 applies it). Generated sources live in
# the build tree and are not checked.
set -u
cd "$(dirname -- "$0")/.."
formatter=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$formatter" >/dev/null 2>&1; then
    echo "check-format.sh: $formatter not found (Debian package clang-format-14)" >&2
    exit 1
fi
log=$(mktemp)
files=$(git ls-files '*.cpp' '*.hpp')
if ! echo "$files" | xargs "$formatter" --dry-run --Werror 2>"$log"; then
    head -n 40 "$log" >&2
    rm -f "$log"
    echo "check-format.sh: sources differ from .clang-format; fix them with:" >&2
    echo "  git ls-files '*.cpp' '*.hpp' | xargs $formatter -i" >&2
    exit 1
fi
rm -f "$log"
echo "check-format.sh: every C++ source follows .clang-format"
