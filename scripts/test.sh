#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and runs every test twice: in the normal build and under
# AddressSanitizer + UndefinedBehaviorSanitizer. Warnings are errors. Widget tests run offscreen.
# A third build without the GUI shows that the core and the report program need no Qt. The
# normal build is packaged as a Debian package, whose files and dependencies are checked; in CI,
# as root, the package is installed with apt-get, its programs run from the path, and removed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/setup-debian.sh"
export QT_QPA_PLATFORM=offscreen

echo "== normal build"
"$root/scripts/build.sh" "$root/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVM_WERROR=ON
echo "== Debian package of the normal build"
rm -f "$root"/build-test/verkehrsmessung_*.deb
(cd "$root/build-test" && cpack -G DEB >/dev/null)
deb=$(ls "$root"/build-test/verkehrsmessung_*.deb)
"$root/scripts/check-package.sh" "$deb"
if [ "${CI:-}" = true ] && [ "$(id -u)" -eq 0 ]; then
    echo "== the package installed with apt-get, run from the path, removed"
    version=$(dpkg-deb -f "$deb" Version)
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
    installed=0
    help=$(cd / && verkehrsmessung-report --help) &&
        [[ $help == "Aufruf: verkehrsmessung-report "* ]] &&
        [ "$(cd / && verkehrsmessung-report --version)" = "verkehrsmessung-report $version" ] &&
        [ "$(cd / && env -u DISPLAY verkehrsmessung --version)" = "verkehrsmessung $version" ] &&
        [ "$(command -v verkehrsmessung-report)" = /usr/bin/verkehrsmessung-report ] ||
        installed=$?
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq verkehrsmessung >/dev/null
    if [ "$installed" -ne 0 ]; then
        echo "The installed package's programs did not run as expected" >&2
        exit 1
    fi
fi

echo "== sanitizer build"
"$root/scripts/build.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DVM_WERROR=ON \
    -DVM_SANITIZE=ON -DVM_BUILD_BENCH=OFF

echo "== build without the GUI"
"$root/scripts/build.sh" "$root/build-nogui" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVM_WERROR=ON \
    -DVM_BUILD_GUI=OFF -DVM_BUILD_BENCH=OFF

echo "== tests under AddressSanitizer + UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"
echo "== tests of the normal build"
ctest --test-dir "$root/build-test" --output-on-failure -j "$jobs"
echo "== tests of the build without the GUI"
ctest --test-dir "$root/build-nogui" --output-on-failure -j "$jobs"
