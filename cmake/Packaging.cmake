# Installation beyond the programs themselves, and the packages.
#   DESTDIR=STAGE cmake --install build --prefix /usr
#                      usr/bin/fchba-update, usr/bin/fchba-update-qlogic, usr/bin/fchba-update-brocade,
#                      usr/share/man/man8/fchba-update.8.gz (and a link to it for each other
#                      program), usr/share/bash-completion/completions/fchba-update (likewise),
#                      usr/share/doc/..., and etc/logrotate.d/fchba-update (in /etc whatever the
#                      prefix)
#   cpack --config build/CPackConfig.cmake     into build/:
#                      fchba-update_VERSION_ARCH.deb with fchba-update-dbgsym_VERSION_ARCH.ddeb,
#                      fchba-update-VERSION-RELEASE.ARCH.rpm with
#                      fchba-update-debuginfo-VERSION-RELEASE.ARCH.rpm
# Both packages hold exactly what the install() rules install: a new program gets into them by
# its own install(TARGETS ... RUNTIME DESTINATION bin) line. lintian also wants a man page for
# it (docs/NAME.8 with a fchba_man_page(NAME.8) line below), and the package checks a line for
# each new file in tests/packaging/package-files.txt.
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
# The README and every document of docs/ with its schemas (the man page names them), apart from
# the performance figures, which are measurements of the source tree.
file(GLOB documents CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/docs/*.xsd
     ${PROJECT_SOURCE_DIR}/docs/*.json)
list(FILTER documents EXCLUDE REGEX "/performance\\.md$")
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${documents} ${packaging}/copyright
              ${packaging_out}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The log's rotation, and bash completion of the option words under each program's name. The
# rotation file belongs in /etc whatever the prefix: a staged install gives DESTDIR.
install(FILES ${packaging}/logrotate DESTINATION /etc/logrotate.d RENAME fchba-update)
set(completions ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${packaging}/bash-completion DESTINATION ${completions} RENAME fchba-update)
foreach(program fchba-update-qlogic fchba-update-brocade)
  file(CREATE_LINK fchba-update ${packaging_out}/${program} SYMBOLIC)
  install(FILES ${packaging_out}/${program} DESTINATION ${completions})
endforeach()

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
set(CPACK_PACKAGE_HOMEPAGE_URL "https://fchba-update.localhost/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# cpack run from the source folder writes into the build folder, not there (cpack -B DIR
# chooses another).
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The binary ships stripped; its debug symbols go to fchba-update-dbgsym.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_FCHBA_PACKAGING_DIR ${packaging})
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/RepackDbgsym.cmake)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${packaging}/conffiles ${packaging}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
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
    ${CPACK_PACKAGING_INSTALL_PREFIX}/share/man/man8 /etc/logrotate.d
    ${CPACK_PACKAGING_INSTALL_PREFIX}/share/bash-completion
    ${CPACK_PACKAGING_INSTALL_PREFIX}/share/bash-completion/completions)
# rpmbuild finds the libraries from the binary; the shell and unzip are started by the program.
set(CPACK_RPM_PACKAGE_REQUIRES "/bin/sh, unzip, logrotate")
set(CPACK_RPM_PACKAGE_URL "${CPACK_PACKAGE_HOMEPAGE_URL}")
# CPack writes no Packager tag, and the defines it adds to rpmbuild's input come after the
# preamble, too late for the packager macro: the tag goes on a line of its own after the Vendor's.
set(CPACK_RPM_PACKAGE_VENDOR "${CPACK_PACKAGE_VENDOR}\nPackager: ${CPACK_PACKAGE_CONTACT}")
# Installed where the packages say, not relocatable (the log rotation file is in /etc anyway).
set(CPACK_PACKAGE_RELOCATABLE OFF)
# Stripped programs, their debug symbols in fchba-update-debuginfo, as the .deb has them
# (rpmbuild's find-debuginfo needs eu-strip, from elfutils).
set(CPACK_RPM_DEBUGINFO_PACKAGE ON)
# The debug sources' folder in the debuginfo package (PREFIX/src_0) replaces the source folder's
# path in place, so it must not be longer: the longest name that fits this checkout.
string(LENGTH "${PROJECT_SOURCE_DIR}" source_dir_length)
foreach(prefix /usr/src/debug/fchba-update /usr/src/debug/fchba /usr/src/fchba /usr/src/fc /src/fc /s)
  string(LENGTH "${prefix}/src_0" prefix_length)
  if(prefix_length LESS_EQUAL source_dir_length)
    set(CPACK_RPM_BUILD_SOURCE_DIRS_PREFIX ${prefix})
    break()
  endif()
endforeach()
if(NOT CPACK_RPM_BUILD_SOURCE_DIRS_PREFIX)
  message(STATUS "packaging: ${PROJECT_SOURCE_DIR} is too short a path for the RPM's debuginfo")
  set(CPACK_RPM_DEBUGINFO_PACKAGE OFF)
endif()
set(CPACK_RPM_USER_FILELIST "%config(noreplace) /etc/logrotate.d/fchba-update")
# The same script as the .deb's postrm: rpm -e is the erase of the last version (argument 0).
set(CPACK_RPM_POST_UNINSTALL_SCRIPT_FILE ${packaging}/postrm)
set(CPACK_RPM_PACKAGE_REQUIRES_POSTUN "util-linux")
include(cmake/RpmChangelog.cmake)
fchba_rpm_changelog(${packaging}/changelog ${CPACK_RPM_PACKAGE_RELEASE} ${packaging_out}/rpm-changelog)
set(CPACK_RPM_CHANGELOG_FILE ${packaging_out}/rpm-changelog)

include(CPack)
