# The Debian package of an installation: `cpack -G DEB` in the build folder writes
# verkehrsmessung_<version>_<arch>.deb with what `cmake --install` installs under /usr (both
# programs, the desktop entry, the icon, the manual page and the example documents). The version
# is the project's (project(... VERSION ...)); dpkg-shlibdeps finds the libraries the programs
# need (Qt 6, the C++ runtime) and names their packages in Depends.
set(VM_PACKAGE_MAINTAINER "Verkehrsmessung-Team <verkehrsmessung@example.org>"
    CACHE STRING "The maintainer named in the Debian package")

set(CPACK_PACKAGE_NAME verkehrsmessung)
set(CPACK_PACKAGE_VENDOR "Verkehrsmessung-Team")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VM_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Test drives and traffic counts along routes, with a command-line report")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VM_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The long description below the summary line (CPack indents its lines and marks the empty
# line as the control file wants).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Verkehrsmessung is a desktop program with a German user interface for
routes with their waypoints and altitude profile, measurement drives along
them (speed log, fitted distance curve, measured and computed work of a
vehicle model, work by cause) and traffic counts in vehicle classes and
intervals (peak hour and peak hour factor).

verkehrsmessung-report prints the same figures from a document file on the
command line, as tab-separated tables or CSV, without a display.")

include(CPack)
