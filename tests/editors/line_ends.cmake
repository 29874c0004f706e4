# The line ends of help sources in headless Neovim (or Vim) with the files
# of editors/vim and no configuration of its own: a help source is a CR LF
# buffer whether it was read with CR LF, with LF alone or is new, so that
# what the editor writes is a source helpc compiles; other .txt files keep
# their LF.
#
#   cmake -DEDITOR=<nvim or vim> -DRUNTIME=<editors/vim> -DHELPC=<helpc>
#         -DWORK=<scratch folder> -P line_ends.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/crlf.txt "\\area 1\r\n\\section A\r\nText\r\n")
file(WRITE ${WORK}/lf.txt "\\area 1\n\\section A\nText\n")
file(WRITE ${WORK}/notes.txt "Some notes.\n")
string(REPEAT "\\* A header line.\r\n" 25 header)
file(WRITE ${WORK}/header.txt "${header}\\area 1\r\n\\section A\r\nText\r\n")

set(failed "")
# Opens FILE in the editor, runs the commands, writes the file, and checks
# whether the buffer showed as changed before the write, the filetype and
# the fileformat after it, and the bytes written.
function(try file commands expected_modified expected_type expected_format expected_bytes)
  set(result ${WORK}/result)
  file(REMOVE ${result})
  set(args)
  foreach(command IN LISTS commands)
    list(APPEND args -c "${command}")
  endforeach()
  if(EDITOR MATCHES "nvim")
    set(start ${EDITOR} --headless --clean)
  else()
    set(start ${EDITOR} -N -u NONE -i NONE -n -e -s)
  endif()
  execute_process(
    COMMAND ${start} --cmd "set runtimepath^=${RUNTIME}" --cmd "filetype plugin on" ${args}
            -c "let g:changed = &modified" -c "write"
            -c "call writefile([g:changed, &filetype, &fileformat], '${result}')" -c "qall!" ${WORK}/${file}
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET TIMEOUT 60)
  set(got "(the editor failed: ${status})")
  if(EXISTS ${result})
    file(STRINGS ${result} got)
  endif()
  set(expected ${expected_modified} ${expected_type} ${expected_format})
  if(NOT got STREQUAL expected)
    string(APPEND failed "  ${file}: changed, filetype and fileformat are '${got}', not '${expected}'\n")
  endif()
  file(READ ${WORK}/${file} bytes HEX)
  string(HEX "${expected_bytes}" expected_hex)
  if(NOT bytes STREQUAL expected_hex)
    string(APPEND failed "  ${file}: written as ${bytes}, not ${expected_hex}\n")
  endif()
  set(failed "${failed}" PARENT_SCOPE)
endfunction()

set(source "\\area 1\r\n\\section A\r\nText\r\n")
# Read as CR LF: left as it is.
try(crlf.txt "" 0 helpc dos "${source}")
# Read with LF alone: a change, written with CR LF.
try(lf.txt "" 1 helpc dos "${source}")
# A new file, written with its first lines: a help source from its first write.
try(new.txt "call setline(1, ['\\area 1', '\\section A', 'Text'])" 1 helpc dos "${source}")
# Comment lines at the head do not hide the directives after them.
try(header.txt "" 0 helpc dos "${header}${source}")
# A line end asked for when the file is read is kept.
file(WRITE ${WORK}/asked.txt "\\area 1\n\\section A\nText\n")
try(asked.txt "edit! ++ff=unix" 0 helpc unix "\\area 1\n\\section A\nText\n")
# Other text keeps its LF.
try(notes.txt "" 0 text unix "Some notes.\n")
try(other.txt "call setline(1, 'Other notes.')" 1 text unix "Other notes.\n")

# What the editor wrote, helpc compiles.
foreach(file lf.txt new.txt header.txt)
  execute_process(COMMAND ${HELPC} ${file} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE out)
  if(NOT status STREQUAL "0")
    string(APPEND failed "  helpc ${file}: status ${status}: ${out}\n")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "line ends of help sources in ${EDITOR}:\n${failed}")
endif()
