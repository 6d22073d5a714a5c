#!/bin/sh
# The suite's main job, run by ./run.sh on the installed suite.
# Usage: setup/main-job.sh PREFIX
set -eu
prefix=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "==> eolconv: converting a file with mixed line ends to UNIX line ends"
printf 'one\r\ntwo\rthree\nfour' > SAMPLE.TXT
echo "before:"; od -An -c SAMPLE.TXT
"$prefix/bin/eolconv" -u SAMPLE.TXT
echo "after eolconv -u SAMPLE.TXT:"; od -An -c SAMPLE.TXT
