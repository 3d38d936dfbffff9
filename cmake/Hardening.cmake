# Hardened code generation for every target: the program runs as root on input that comes from
# an update package and from vendor tools, so it gets the distributions' usual protections.
#   PIE, full RELRO with immediate binding, stack protector (strong), stack clash protection,
#   control-flow protection (CET) where the compiler has it, and _FORTIFY_SOURCE=2 in
#   optimised builds.
# _FORTIFY_SOURCE needs optimisation (it warns at -O0, an error with -Werror) and its checked
# functions stand in the way of the sanitizers' own, so sanitizer builds go without it.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

check_pie_supported(LANGUAGES C CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "FCHBA_HAVE${flag}" have)
  check_cxx_compiler_flag(${flag} ${have})
  if(${have})
    add_compile_options(${flag})
  endif()
endforeach()

check_linker_flag(CXX "LINKER:-z,relro,-z,now" FCHBA_HAVE_BIND_NOW)
if(FCHBA_HAVE_BIND_NOW)
  add_link_options("LINKER:-z,relro,-z,now")
endif()

if(NOT FCHBA_SANITIZE AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  # -U first: some compilers predefine it, and a second definition is a warning.
  add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE>"
                      "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>")
endif()
