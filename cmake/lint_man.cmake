# Lints manual pages with `mandoc -Tlint`: every message fails the test,
# style messages as much as warnings and errors, with one exception. mandoc
# looks for a page named by .Xr only among the pages installed in
# /usr/share/man, so a reference from one page of this project to another
# is reported as not found until the package is installed; such a reference
# is accepted when it names one of the pages being linted or a page beside
# them (a page of a tool that this build leaves out is still the project's).
# So is mandoc's note that the system's database (mandoc.db) lacks one of
# them, as it does where a helpc package was installed before: the lint
# does not depend on the state of the system's pages.
#
#   cmake -DMANDOC=/usr/bin/mandoc -DPAGES="a/helpc.1;a/hlptool.1" -P lint_man.cmake
cmake_minimum_required(VERSION 3.25)

set(pages ${PAGES})
foreach(page IN LISTS PAGES)
  get_filename_component(folder "${page}" DIRECTORY)
  file(GLOB beside "${folder}/*.[1-9]")
  list(APPEND pages ${beside})
endforeach()
list(REMOVE_DUPLICATES pages)
foreach(page IN LISTS pages)
  get_filename_component(name "${page}" NAME_WLE)
  get_filename_component(section "${page}" LAST_EXT)
  string(SUBSTRING "${section}" 1 -1 section)
  list(APPEND own "Xr ${name} ${section}")
endforeach()

execute_process(COMMAND "${MANDOC}" -Tlint ${PAGES}
                OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
string(REGEX REPLACE "\n$" "" output "${output}")
set(remaining "")
if(NOT output STREQUAL "")
  string(REPLACE "\n" ";" lines "${output}")
  foreach(line IN LISTS lines)
    if(line MATCHES "STYLE: referenced manual not found: (Xr [^ ]+ [^ ]+)( \\([0-9]+ times\\))?$"
       AND CMAKE_MATCH_1 IN_LIST own)
      continue()
    endif()
    # The database of the installed pages, where an older helpc package put
    # them, need not know this build's pages: it says so, and that is no
    # fault of the pages.
    if(line MATCHES "outdated mandoc\\.db lacks ([^ (]+)\\(([^)]+)\\) entry")
      if("Xr ${CMAKE_MATCH_1} ${CMAKE_MATCH_2}" IN_LIST own)
        continue()
      endif()
    endif()
    string(APPEND remaining "${line}\n")
  endforeach()
endif()
if(NOT remaining STREQUAL "" OR NOT status MATCHES "^[01]$")
  message(FATAL_ERROR "mandoc -Tlint (exit status ${status}):\n${remaining}")
endif()
