# Run by cpack after it has built the packages (CPACK_POST_BUILD_SCRIPTS): mends the debug
# symbols package of the .deb, see packaging/repack-dbgsym.
foreach(file IN LISTS CPACK_PACKAGE_FILES)
  if(file MATCHES "\\.ddeb$")
    execute_process(COMMAND sh ${CPACK_FCHBA_PACKAGING_DIR}/repack-dbgsym ${file}
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "repack-dbgsym ${file} failed (${rc})")
    endif()
  endif()
endforeach()
