#!/bin/sh
# Sets up what is missing, builds the suite without its tests (the app
# preset: a release build in build/app), installs it into a prefix of its
# own (./_install) and runs the main job.
set -eu
cd "$(dirname -- "$0")"
top=$(pwd)
setup/install-deps.sh build run

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset app >/dev/null
cmake --build --preset app -j "$jobs"
cmake --install build/app --prefix "$top/_install" >/dev/null

exec "$top/setup/main-job.sh" "$top/_install"
