# The file type detection of editors/vim in headless Neovim: the files that
# are help sources get the filetype helpc, other .txt files keep "text".
#
#   cmake -DNVIM=<nvim> -DRUNTIME=<editors/vim> -DEXAMPLES=<examples>
#         -DWORK=<scratch folder> -P ftdetect.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
# A \section directive after the first 20 lines, and LaTeX's \section{...}.
string(REPEAT "Some notes.\n" 20 notes)
file(WRITE ${WORK}/late.txt "${notes}\\area 1\n\\section Late\n")
file(WRITE ${WORK}/latex.txt "\\documentclass{article}\n\\section{Intro}\n")
file(WRITE ${WORK}/indented.txt "\\* A help source.\r\n  \\section  Intro\r\nText\r\n")

set(cases
  ${EXAMPLES}/manual.txt helpc
  ${EXAMPLES}/mistake.txt helpc
  ${WORK}/indented.txt helpc
  ${WORK}/late.txt text
  ${WORK}/latex.txt text)
set(failed "")
while(cases)
  list(POP_FRONT cases file expected)
  set(result ${WORK}/filetype)
  file(REMOVE ${result})
  execute_process(
    COMMAND ${NVIM} --headless --clean --cmd "set runtimepath^=${RUNTIME}"
            -c "call writefile([&filetype], '${result}')" -c "qall!" ${file}
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET TIMEOUT 60)
  set(got "(nvim failed: ${status})")
  if(EXISTS ${result})
    file(READ ${result} got)
    string(STRIP "${got}" got)
  endif()
  if(NOT got STREQUAL expected)
    string(APPEND failed "  ${file}: filetype '${got}', not '${expected}'\n")
  endif()
endwhile()
if(failed)
  message(FATAL_ERROR "file type detection:\n${failed}")
endif()
