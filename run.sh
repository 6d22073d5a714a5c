#!/bin/sh
# Sets up what is missing, builds the release preset, installs the suite into
# a prefix of its own (./_install) and runs the main job.
set -eu
cd "$(dirname -- "$0")"
top=$(pwd)
setup/install-deps.sh build run

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
cmake --install build/release --prefix "$top/_install" >/dev/null

exec "$top/setup/main-job.sh" "$top/_install"
