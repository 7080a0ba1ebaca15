#!/usr/bin/env bash
# check-package.sh DEB: checks the Debian package that `cpack -G DEB` built (with the GUI): its
# name, its files (exactly the expected ones under /usr) and its control fields (the version of
# the project, the maintainer, Depends with the Qt 6 libraries found by dpkg-shlibdeps).
# VERSION may name the expected version; it defaults to the one in the file name.
set -euo pipefail
deb=$1
fail() { echo "check-package: $*" >&2; exit 1; }
[ -f "$deb" ] || fail "no package $deb"
name=$(basename "$deb")
[[ $name =~ ^verkehrsmessung_([0-9][0-9.]*)_([a-z0-9]+)\.deb$ ]] ||
    fail "not a Debian file name of verkehrsmessung: $name"
version=${VERSION:-${BASH_REMATCH[1]}}

examples=usr/share/doc/verkehrsmessung/examples
expected=$(sort <<LIST
usr/bin/verkehrsmessung
usr/bin/verkehrsmessung-report
usr/share/applications/verkehrsmessung.desktop
usr/share/icons/hicolor/scalable/apps/verkehrsmessung.svg
usr/share/man/man1/verkehrsmessung.1
usr/share/man/man1/verkehrsmessung-report.1
$examples/Beispiel.xml
$examples/Fahrzyklen.xml
$examples/gpx/LICENSE
$examples/gpx/README.md
$examples/gpx/cerknicko-jezero.gpx
$examples/gpx/cerknicko-jezero.txt
$examples/drive-cycles/LICENSE
$examples/drive-cycles/README.md
$examples/drive-cycles/hwfet.csv
$examples/drive-cycles/udds.csv
$examples/drive-cycles/us06.csv
$examples/drive-cycles/wltc_3b.csv
LIST
)
# The files of the package (not its folders), without the leading "./".
listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ { print $6 }' <<<"$listing" | sed 's|^\./||' | sort)
if [ "$files" != "$expected" ]; then
    diff <(echo "$expected") <(echo "$files") >&2 || true
    fail "the files of $name differ from the expected ones (< expected, > packaged)"
fi
for program in usr/bin/verkehrsmessung usr/bin/verkehrsmessung-report; do
    grep -Eq "^-rwxr-xr-x .* \./$program$" <<<"$listing" ||
        fail "$program is not packaged as an executable"
done

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = verkehrsmessung ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version), expected $version"
[ "$(field Maintainer)" = "Verkehrsmessung-Team <verkehrsmessung@example.org>" ] ||
    fail "Maintainer is $(field Maintainer)"
[ -n "$(field Description)" ] || fail "the package has no description"
depends=$(field Depends)
# The package names in Depends, one a line, without their versions.
dependNames=$(tr ',|' '\n\n' <<<"$depends" | awk 'NF { print $1 }')
for library in libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 libstdc++6 libc6; do
    grep -Fxq "$library" <<<"$dependNames" || fail "Depends lacks $library: $depends"
done
echo "check-package: $name holds the expected files; Depends: $depends"
