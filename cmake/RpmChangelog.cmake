# The RPM's %changelog, written from the Debian changelog so that the release history is kept
# in one place. Each entry
#   NAME (VERSION) DIST; urgency=U
#     * item, continued
#       on indented lines
#    -- WHO  Dow, DD Mon YYYY HH:MM:SS +ZZZZ
# becomes
#   * Dow Mon DD YYYY WHO - VERSION-RELEASE
#   - item, continued on indented lines
function(fchba_rpm_changelog debian_changelog release out)
  file(STRINGS ${debian_changelog} lines)
  set(text "")
  set(items "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[a-z0-9][a-z0-9.+-]* \\(([^)]+)\\)")
      set(version ${CMAKE_MATCH_1})
    elseif(line MATCHES "^  \\* (.*)$")
      string(APPEND items "\n- ${CMAKE_MATCH_1}")
    elseif(line MATCHES "^    +(.*)$")
      string(APPEND items "\n  ${CMAKE_MATCH_1}")
    elseif(line MATCHES "^ -- (.+)  ([A-Z][a-z][a-z]), 0?([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
      string(APPEND text "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${CMAKE_MATCH_3} ${CMAKE_MATCH_5} "
                         "${CMAKE_MATCH_1} - ${version}-${release}${items}\n\n")
      set(items "")
    endif()
  endforeach()
  if(text STREQUAL "")
    message(FATAL_ERROR "${debian_changelog}: no entry in the Debian changelog format")
  endif()
  file(WRITE ${out} "${text}")
endfunction()
