# Installation beyond the programs themselves, and the packages.
#   cmake --install build --prefix STAGE          bin/fchba-update, bin/fchba-update-qlogic,
#                                                 bin/fchba-update-brocade,
#                                                 share/man/man8/fchba-update.8.gz (and a link to
#                                                 it for each other program), share/doc/...
#   cpack --config build/CPackConfig.cmake        fchba-update_VERSION_ARCH.deb with
#                                                 fchba-update-dbgsym_VERSION_ARCH.ddeb, and
#                                                 fchba-update-VERSION-RELEASE.ARCH.rpm
# Both packages hold exactly what the install() rules install: a new program gets into them by
# its own install(TARGETS ... RUNTIME DESTINATION bin) line. lintian also wants a man page for
# it (docs/NAME.8 with a fchba_man_page(NAME.8) line below), and the package checks a line for
# each new file in tests/docs/package-files.txt.
include(GNUInstallDirs)

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_out ${PROJECT_BINARY_DIR}/packaging)

# Debian wants man pages and changelogs compressed, without a timestamp (-n) so that the
# packages are reproducible.
function(fchba_gzip target src out)
  add_custom_command(
    OUTPUT ${out}
    COMMAND sh -c "gzip -9 -n -c \"$1\" >\"$2\"" gzip ${src} ${out}
    DEPENDS ${src}
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${out})
endfunction()

# Installs docs/PAGE (for example fchba-update.8) gzipped into its section's folder. lintian
# wants a man page for every program in /usr/bin.
function(fchba_man_page page)
  string(REGEX REPLACE ".*\\." "" section ${page})
  string(MAKE_C_IDENTIFIER "fchba_man_${page}" target)
  fchba_gzip(${target} ${PROJECT_SOURCE_DIR}/docs/${page} ${packaging_out}/${page}.gz)
  install(FILES ${packaging_out}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()

# Installs a link NAME (for example fchba-update-qlogic.8) to the gzipped PAGE of the same
# section, for a program that PAGE describes together with others.
function(fchba_man_page_link name page)
  string(REGEX REPLACE ".*\\." "" section ${page})
  file(MAKE_DIRECTORY ${packaging_out})
  file(CREATE_LINK ${page}.gz ${packaging_out}/${name}.gz SYMBOLIC)
  install(FILES ${packaging_out}/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()

# One page for the three programs: they share options, messages, log and exit codes.
fchba_man_page(fchba-update.8)
fchba_man_page_link(fchba-update-qlogic.8 fchba-update.8)
fchba_man_page_link(fchba-update-brocade.8 fchba-update.8)
fchba_gzip(fchba_changelog ${packaging}/changelog ${packaging_out}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/docs/report.md ${PROJECT_SOURCE_DIR}/docs/report.xsd
              ${PROJECT_SOURCE_DIR}/docs/reference-file.md ${PROJECT_SOURCE_DIR}/docs/reference.xsd
              ${packaging}/copyright ${packaging_out}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The licence is named once, in the copyright file; the RPM takes it from there.
file(STRINGS ${packaging}/copyright license REGEX "^License: " LIMIT_COUNT 1)
string(REGEX REPLACE "^License: " "" license "${license}")

# One string: a CMake list would be joined with ";", which CPack then writes at the start of
# every continuation line of the Debian Description. Lines stay under 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Finds the supported Fibre Channel host bus adapters in a Linux server, compares
their firmware and boot code versions with those an update package carries, and
drives the adapter vendor's own flash kit when an upgrade is due. With /d it
writes a self-discovery XML report of what it found and would do instead.")

# The .deb needs dpkg-deb (for mending its debug symbols package), the RPM rpmbuild (Debian's
# rpm package, or the target distribution's own).
find_program(FCHBA_DPKG_DEB dpkg-deb)
find_program(FCHBA_RPMBUILD rpmbuild)
set(CPACK_GENERATOR "")
if(FCHBA_DPKG_DEB)
  list(APPEND CPACK_GENERATOR DEB)
endif()
if(FCHBA_RPMBUILD)
  list(APPEND CPACK_GENERATOR RPM)
endif()
if(NOT CPACK_GENERATOR)
  message(STATUS "packaging: neither dpkg-deb nor rpmbuild found; cpack builds a .tar.gz")
  set(CPACK_GENERATOR TGZ)
endif()
set(CPACK_PACKAGE_NAME fchba-update)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "fchba-update developers")
set(CPACK_PACKAGE_CONTACT "fchba-update developers <fchba-update@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Firmware update component for Fibre Channel HBAs")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The binary ships stripped; its debug symbols go to fchba-update-dbgsym.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_FCHBA_PACKAGING_DIR ${packaging})
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/RepackDbgsym.cmake)
# Libraries (libxml2, the C and C++ runtimes) come from the binary itself where dpkg-shlibdeps
# is there. Of the tools it starts through the shell only unzip needs naming: /bin/sh,
# coreutils (mkdir, touch, cat, chmod, wc), findutils and grep are essential on Debian.
find_program(FCHBA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(FCHBA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "unzip")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libxml2, libstdc++6, libc6, unzip")
endif()

set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_LICENSE "${license}")
set(CPACK_RPM_PACKAGE_GROUP "Applications/System")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
# 1.el9, 1.sle15, ... where rpmbuild runs on the target distribution.
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_RELEASE_DIST ON)
# The man page folders belong to the system.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION ${CPACK_PACKAGING_INSTALL_PREFIX}/share/man
    ${CPACK_PACKAGING_INSTALL_PREFIX}/share/man/man8)
# rpmbuild finds the libraries from the binary; the shell and unzip are started by the program.
set(CPACK_RPM_PACKAGE_REQUIRES "/bin/sh, unzip")
include(cmake/RpmChangelog.cmake)
fchba_rpm_changelog(${packaging}/changelog ${CPACK_RPM_PACKAGE_RELEASE} ${packaging_out}/rpm-changelog)
set(CPACK_RPM_CHANGELOG_FILE ${packaging_out}/rpm-changelog)

include(CPack)
