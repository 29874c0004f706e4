# The example manual as a reader meets it: compiled by helpc, every page is
# reached by following links from section 0 (the Contents), and the Index
# links to every page but itself.
#
#   cmake -DHELPC=<helpc> -DHLPTOOL=<hlptool> -DMANUAL=<manual.txt>
#         -DWORK=<scratch folder> -P manual_test.cmake
cmake_minimum_required(VERSION 3.25)

file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${HELPC} ${MANUAL} ${WORK}/manual.hlp RESULT_VARIABLE status OUTPUT_VARIABLE output)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "helpc did not compile the manual (${status}):\n${output}")
endif()
execute_process(COMMAND ${HLPTOOL} dump ${WORK}/manual.hlp RESULT_VARIABLE status
                OUTPUT_FILE ${WORK}/manual.dump)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "hlptool dump failed (${status})")
endif()

# "section N at ...: NAME" starts a section's listing, "link at C: section M"
# names a link's target.
file(STRINGS ${WORK}/manual.dump lines REGEX "^section [0-9]+ at |^ +link at [0-9]+: section [0-9]+ ")
set(section -1)
set(sections "")
foreach(line IN LISTS lines)
  if(line MATCHES "^section ([0-9]+) at [0-9]+: (.*)$")
    set(section ${CMAKE_MATCH_1})
    list(APPEND sections ${section})
    set(name_${section} "${CMAKE_MATCH_2}")
    set(links_${section} "")
    if(CMAKE_MATCH_2 STREQUAL "INDEX")
      set(index ${section})
    endif()
  elseif(line MATCHES "link at [0-9]+: section ([0-9]+) ")
    list(APPEND links_${section} ${CMAKE_MATCH_1})
  endif()
endforeach()
if(NOT DEFINED index)
  message(FATAL_ERROR "the manual has no section named Index")
endif()

set(reached 0)
set(queue 0)
list(LENGTH queue waiting)
while(waiting GREATER 0)
  list(POP_FRONT queue at)
  foreach(target IN LISTS links_${at})
    if(NOT target IN_LIST reached)
      list(APPEND reached ${target})
      list(APPEND queue ${target})
    endif()
  endforeach()
  list(LENGTH queue waiting)
endwhile()

set(failed "")
foreach(section IN LISTS sections)
  if(NOT section IN_LIST reached)
    string(APPEND failed "  section ${section} ${name_${section}} is not reached from the Contents\n")
  endif()
  if(NOT section STREQUAL index AND NOT section IN_LIST links_${index})
    string(APPEND failed "  section ${section} ${name_${section}} is not in the Index\n")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "the manual's links:\n${failed}")
endif()
list(LENGTH sections count)
message(STATUS "manual: ${count} pages, each reached from the Contents and named by the Index")
