#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the program and starts it. Arguments are passed to
# the program; without one it opens the example document.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup-debian.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DVM_BUILD_BENCH=OFF
if [ $# -eq 0 ] && [ -f "$root/examples/Beispiel.xml" ]; then
    set -- "$root/examples/Beispiel.xml"
fi
exec "$root/build/src/programs/verkehrsmessung" "$@"
