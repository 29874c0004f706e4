# The one summary that configure ends with: what `cmake --build` builds (a
# build of some targets alone builds less), and what is left out and why. Each part of the build that may be left out says which it is
# where it decides:
#
#   helpc_summary(BUILT   "helpc-lsp" "the language server")
#   helpc_summary(LEFT_OUT "helpc-lsp" "nlohmann-json not found (Debian package nlohmann-json3-dev)")
#
# and the top-level CMakeLists.txt prints them all at its end with
# helpc_print_summary().
function(helpc_summary kind part text)
  if(NOT kind MATCHES "^(BUILT|LEFT_OUT)$")
    message(FATAL_ERROR "helpc_summary: BUILT or LEFT_OUT, not ${kind}")
  endif()
  set_property(GLOBAL APPEND PROPERTY HELPC_SUMMARY_${kind} "${part}: ${text}")
endfunction()

function(helpc_print_summary)
  get_property(built GLOBAL PROPERTY HELPC_SUMMARY_BUILT)
  get_property(left_out GLOBAL PROPERTY HELPC_SUMMARY_LEFT_OUT)
  set(text "helpc ${PROJECT_VERSION}, ${CMAKE_BUILD_TYPE} build in ${PROJECT_BINARY_DIR}\n"
           "  built by cmake --build (one part alone with --target NAME):\n")
  foreach(line IN LISTS built)
    string(APPEND text "    ${line}\n")
  endforeach()
  if(left_out)
    string(APPEND text "  left out:\n")
    foreach(line IN LISTS left_out)
      string(APPEND text "    ${line}\n")
    endforeach()
  else()
    string(APPEND text "  left out: nothing\n")
  endif()
  message(STATUS "Summary of ${text}")
endfunction()
