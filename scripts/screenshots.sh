#!/usr/bin/env bash
# Renders the program's windows offscreen with the example document into docs/images (the
# screenshots of the README and the guide), on a screen of 1366×768, and the same at twice the
# scale (QT_SCALE_FACTOR=2, the same screen in logical pixels) into docs/images/scale2. Sets up
# the machine and builds first, like run.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup-debian.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DVM_BUILD_BENCH=OFF
screens=$(mktemp -d)
trap 'rm -rf "$screens"' EXIT
# shoot SCALE WIDTH HEIGHT FOLDER: a screen of WIDTH×HEIGHT device pixels at the scale SCALE.
shoot() {
    local config="$screens/screen-$1.json"
    printf '{"screens": [{"name": "screen", "x": 0, "y": 0, "width": %d, "height": %d, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}\n' \
        "$2" "$3" >"$config"
    mkdir -p "$4"
    QT_SCALE_FACTOR=$1 QT_QPA_PLATFORM="offscreen:configfile=$config" \
        "$root/build/src/programs/verkehrsmessung-screenshots" "$root/examples/Beispiel.xml" "$4"
}
shoot 1 1366 768 "$root/docs/images"
shoot 2 2732 1536 "$root/docs/images/scale2"
