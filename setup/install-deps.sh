#!/bin/sh
# Installs the Debian packages of the named sets that are not installed yet:
# build (setup/packages-build.txt), test (packages-test.txt) and run
# (packages-run.txt). Runs apt-get update only when something must be
# installed.
# Usage: setup/install-deps.sh SET...    (for example: build run)
set -eu
here=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd)

[ "$#" -gt 0 ] || set -- build test run
wanted=""
for set_name in "$@"; do
    list=$here/packages-$set_name.txt
    if [ ! -f "$list" ]; then
        echo "setup: unknown package set '$set_name' (build, test or run)" >&2
        exit 2
    fi
    wanted="$wanted $(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$list")"
done
missing=""
for pkg in $wanted; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    case "$status" in
        *" installed") ;;
        *) missing="$missing $pkg" ;;
    esac
done

if [ -z "$missing" ]; then
    echo "setup: all required Debian packages are installed."
    exit 0
fi

echo "setup: installing missing Debian packages:$missing"
if [ "$(id -u)" -eq 0 ]; then
    as_root=""
elif command -v sudo >/dev/null 2>&1; then
    as_root="sudo"
else
    echo "setup: not root and sudo is not available; install these packages:$missing" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$as_root apt-get update
# shellcheck disable=SC2086  # word splitting of the package list is wanted
$as_root apt-get install -y --no-install-recommends $missing
