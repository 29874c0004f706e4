# The Debian symbols file of libhelpc1 states the ABI: every exported symbol
# that the library's test pins, in the version node HELPC_<major>, each with
# the version that brought it, none later than this one.
#   -DSYMBOLS=packaging/libhelpc1.symbols -DPINNED=libhelpc.symbols -DVERSION=1.0.0
file(STRINGS ${SYMBOLS} lines)
list(POP_FRONT lines header)
string(REGEX MATCH "^[0-9]+" major "${VERSION}")
if(NOT header STREQUAL "libhelpc.so.${major} libhelpc${major} #MINVER#")
  message(FATAL_ERROR "${SYMBOLS} begins with \"${header}\", not the library libhelpc.so.${major} of libhelpc${major}")
endif()
set(names "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^ ([A-Za-z0-9_]+)@HELPC_${major} ([0-9.]+)$")
    message(FATAL_ERROR "${SYMBOLS}: not a symbol of node HELPC_${major}: \"${line}\"")
  endif()
  if(CMAKE_MATCH_2 VERSION_GREATER VERSION)
    message(FATAL_ERROR "${SYMBOLS}: ${CMAKE_MATCH_1} comes with ${CMAKE_MATCH_2}, after this version ${VERSION}")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL "HELPC_${major}")  # the version node itself
    list(APPEND names ${CMAKE_MATCH_1})
  endif()
endforeach()
file(STRINGS ${PINNED} pinned)
list(SORT names)
list(SORT pinned)
if(NOT names STREQUAL pinned)
  message(FATAL_ERROR "${SYMBOLS} states\n  ${names}\nnot the exported\n  ${pinned}")
endif()
