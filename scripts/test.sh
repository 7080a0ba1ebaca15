#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and runs every test twice: in the normal build and under
# AddressSanitizer + UndefinedBehaviorSanitizer. Warnings are errors. Widget tests run offscreen.
# A third build without the GUI shows that the core and the report program need no Qt.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/setup-debian.sh"
export QT_QPA_PLATFORM=offscreen

echo "== normal build"
"$root/scripts/build.sh" "$root/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVM_WERROR=ON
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
