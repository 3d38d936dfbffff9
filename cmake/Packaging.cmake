# Installation beyond the program itself, and the Debian package.
#   cmake --install build --prefix STAGE     bin/fchba-update, share/man/man8/fchba-update.8
#   cpack --config build/CPackConfig.cmake   fchba-update_VERSION_ARCH.deb
include(GNUInstallDirs)
install(FILES ${PROJECT_SOURCE_DIR}/docs/fchba-update.8 DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
install(FILES ${PROJECT_SOURCE_DIR}/docs/report.md ${PROJECT_SOURCE_DIR}/docs/report.xsd
              ${PROJECT_SOURCE_DIR}/docs/reference-file.md ${PROJECT_SOURCE_DIR}/docs/reference.xsd
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fchba-update)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "fchba-update developers")
set(CPACK_PACKAGE_CONTACT "fchba-update developers <fchba-update@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Firmware update component for Fibre Channel HBAs")
set(CPACK_PACKAGE_DESCRIPTION
    "Finds the supported Fibre Channel host bus adapters, compares their firmware and boot code\n"
    "versions with those of an update package and drives the vendor's flash kit, or writes a\n"
    "self-discovery XML report of what it would do.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries (libxml2, the C and C++ runtimes) come from the binary itself where dpkg-shlibdeps
# is there; the tools it starts through the shell are listed by hand: the shell, unzip for the
# kit, coreutils (mkdir, touch, cat, chmod, wc), findutils (find) and grep.
find_program(FCHBA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(FCHBA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "unzip, dash, coreutils, findutils, grep")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libxml2, libstdc++6, libc6, unzip, dash, coreutils, findutils, grep")
endif()
include(CPack)
