#!/usr/bin/env bash
# Renders the program's windows offscreen with the example document into docs/images (the
# screenshots of the README and the guide). Sets up the machine and builds first, like run.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup-debian.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DVM_BUILD_BENCH=OFF
mkdir -p "$root/docs/images"
QT_QPA_PLATFORM=offscreen "$root/build/src/programs/verkehrsmessung-screenshots" \
    "$root/examples/Beispiel.xml" "$root/docs/images"
