# One compile of helpc_add_help(), run by the build in the help file's
# folder:
#
#   cmake -DHELPC=<helpc> -DSOURCE=<name for helpc> -DSHOWN=<full source name>
#         -DOUTPUT=<help file name> [-DHELPC_LSP=<helpc-lsp>] -P HelpcCompile.cmake
#
# helpc writes OUTPUT.tmp, which becomes OUTPUT only when helpc exits with
# status 0; otherwise it is removed, OUTPUT stays as it was, and the build
# fails. helpc's diagnostics are reported in the form that build logs and
# IDEs read, each located error as
#
#   <full source name>:LINE:COL: error: MESSAGE
#
# With HELPC_LSP these are the lines of `helpc-lsp check`, errors, warnings
# and notes, whose LINE and COL are those of the physical line that holds
# the fault, as editors count lines. Without it they are made from helpc's own lines, each
# followed by the line and the caret line that helpc shows (LINE is then
# helpc's line number, which counts a line continued by a backslash once;
# without a caret there is no COL), a fatal error as
# <full source name>: error: MESSAGE. helpc's hints follow (its lines
# "helpc: hint: ..."), and are shown after a compile that succeeds too.
cmake_minimum_required(VERSION 3.20)

set(temporary ${OUTPUT}.tmp)
execute_process(COMMAND ${HELPC} ${SOURCE} ${temporary}
                RESULT_VARIABLE status OUTPUT_VARIABLE printed ERROR_VARIABLE errors)
# helpc's hints (standard error, also after a compile that succeeds) name
# the source as helpc was given it: here by its full name.
string(REPLACE "\r\n" "\n" errors "${errors}")
string(REPLACE " ${SOURCE}" " ${SHOWN}" errors "${errors}")
if(status STREQUAL "0")
  file(RENAME ${temporary} ${OUTPUT})
  if(NOT errors STREQUAL "")
    message("${errors}")
  endif()
  return()
endif()
file(REMOVE ${temporary})

# ";", "[" and "]" would upset CMake's lists of lines: control characters
# stand in for them while the lines are sorted (a source line that holds
# one of these shows it as the character it stands for).
string(ASCII 1 semicolon)
string(ASCII 2 open)
string(ASCII 3 close)

if(HELPC_LSP)
  execute_process(COMMAND ${HELPC_LSP} check ${SHOWN} OUTPUT_VARIABLE checked ERROR_QUIET)
  # Every line of the check where it found an error: the errors with the
  # warnings and notes that tell their causes (a misspelt \section that
  # leaves a link without its page), then helpc's hints.
  if(checked MATCHES ": error: ")
    message("${checked}${errors}")
    message(FATAL_ERROR "helpc could not compile ${SHOWN} (exit status ${status})")
  endif()
endif()

# helpc's lines end in CR LF.
string(REPLACE "\r\n" "\n" printed "${printed}")
string(REPLACE ";" "${semicolon}" printed "${printed}")
string(REPLACE "[" "${open}" printed "${printed}")
string(REPLACE "]" "${close}" printed "${printed}")
string(REGEX REPLACE "\n$" "" printed "${printed}")
string(REPLACE "\n" ";" lines "${printed}")
set(report "")
set(pending "")
set(shown_line "")
set(state none)
foreach(line IN LISTS lines)
  if(state STREQUAL "line")
    set(shown_line "${line}")
    set(state caret)
    continue()
  elseif(state STREQUAL "caret")
    string(FIND "${line}" "^" caret)
    if(caret LESS 0)
      string(APPEND report "${SHOWN}:${pending}\n")
    else()
      math(EXPR column "${caret} + 1")
      string(REGEX REPLACE "^([0-9-]+): " "\\1:${column}: " located "${pending}")
      string(APPEND report "${SHOWN}:${located}\n")
    endif()
    string(APPEND report "${shown_line}\n${line}\n")
    set(state none)
    continue()
  endif()
  if(line MATCHES "^LORECAST Error at line ([0-9-]+):  (.*)$")
    set(pending "${CMAKE_MATCH_1}: error: ${CMAKE_MATCH_2}")
    set(state line)
  elseif(line MATCHES "^LORECAST Fatal error - (.*)$")
    string(APPEND report "${SHOWN}: error: ${CMAKE_MATCH_1}\n")
  else()
    string(APPEND report "${line}\n")
  endif()
endforeach()
if(state STREQUAL "caret" OR state STREQUAL "line")
  string(APPEND report "${SHOWN}:${pending}\n")
endif()
string(REPLACE "${semicolon}" ";" report "${report}")
string(REPLACE "${open}" "[" report "${report}")
string(REPLACE "${close}" "]" report "${report}")
message("${report}${errors}")
message(FATAL_ERROR "helpc could not compile ${SHOWN} (exit status ${status})")
