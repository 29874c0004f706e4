# The CMake package of helpc, tried as another project uses it: installs the
# build into a prefix under WORK, builds a copy of the consumer project
# (tests/consumer) against it, with GENERATOR and with the other of Ninja
# and Unix Makefiles where it is there, and checks
#   - that the imported tools are those of the prefix;
#   - that the help files are the bytes the build's helpc writes for the
#     same sources, and that a build with nothing changed compiles nothing,
#     while a newer source or helpc compiles again;
#   - that a source with an error fails the build with the error as
#     FILE:LINE:COL: error: MESSAGE, naming the source, and keeps the last
#     good help file, that the next build tries again (and fails again), and
#     that the mended source compiles;
#   - that the log carries helpc-lsp's warnings beside the errors and
#     helpc's hints, also after a compile that succeeds.
#
#   cmake -DHELPC_BUILD=<build> -DHELPC=<its helpc> -DCONFIG=<config>
#         -DGENERATOR=<generator> -DCONSUMER=<tests/consumer>
#         -DMANUAL=<examples/manual.txt> -DWORK=<scratch folder> -P run.cmake
cmake_minimum_required(VERSION 3.25)

function(run)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "STATUS;OUTPUT" "COMMAND")
  execute_process(COMMAND ${arg_COMMAND} RESULT_VARIABLE status
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${arg_STATUS} ${status} PARENT_SCOPE)
  if(arg_OUTPUT)
    set(${arg_OUTPUT} "${output}" PARENT_SCOPE)
  endif()
endfunction()

function(must_run)
  run(COMMAND ${ARGN} STATUS status OUTPUT output)
  if(NOT status STREQUAL "0")
    string(REPLACE ";" " " shown "${ARGN}")
    message(FATAL_ERROR "${shown} failed (${status}):\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

# The build's helpc on `source`: the help file it writes.
function(expect_compiled_from help source)
  must_run(${HELPC} ${source} ${WORK}/direct.hlp)
  run(COMMAND ${CMAKE_COMMAND} -E compare_files ${help} ${WORK}/direct.hlp STATUS status)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${help} is not what helpc writes for ${source}")
  endif()
endfunction()

function(build)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "STATUS;OUTPUT" "")
  run(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build --config ${CONFIG} STATUS status OUTPUT output)
  set(${arg_STATUS} ${status} PARENT_SCOPE)
  set(${arg_OUTPUT} "${output}" PARENT_SCOPE)
endfunction()

# Makes `file`, just written or touched, newer than each of the help files
# that follow, touching it again until it is. Stamped in the same tick of the
# file system's clock as the newest of them, its time would equal theirs,
# and no generator would take it for newer.
function(make_newer file)
  foreach(attempt RANGE 1000)
    set(newer TRUE)
    file(TIMESTAMP ${file} stamp "%s%f" UTC)
    foreach(help IN LISTS ARGN)
      file(TIMESTAMP ${help} made "%s%f" UTC)
      if(NOT stamp STRGREATER made)  # as many digits each
        set(newer FALSE)
      endif()
    endforeach()
    if(newer)
      return()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.01)
    file(TOUCH ${file})
  endforeach()
  message(FATAL_ERROR "${file} does not become newer than ${ARGN}")
endfunction()

# Each text must stand in the build's log.
function(expect_in_log what log)
  foreach(text IN LISTS ARGN)
    string(FIND "${log}" "${text}" at)
    if(at LESS 0)
      message(FATAL_ERROR "${what}: the build's log lacks\n  ${text}\n:\n${log}")
    endif()
  endforeach()
endfunction()

function(write_source file)
  list(JOIN ARGN "\r\n" text)
  file(WRITE ${file} "${text}\r\n")
endfunction()

# The whole test with one generator, in WORK/<generator>.
function(try_generator generator)
  string(REPLACE " " "_" folder "${generator}")
  set(WORK ${WORK}/${folder})
  file(REMOVE_RECURSE ${WORK})
  set(prefix ${WORK}/prefix)
  set(src ${WORK}/src)
  set(bin ${WORK}/build)
  must_run(${CMAKE_COMMAND} --install ${HELPC_BUILD} --prefix ${prefix} --config ${CONFIG})
  file(COPY ${CONSUMER}/CMakeLists.txt ${CONSUMER}/guide.txt DESTINATION ${src})
  configure_file(${MANUAL} ${src}/manual COPYONLY)
  must_run(${CMAKE_COMMAND} -S ${src} -B ${bin} -G ${generator} -DCMAKE_PREFIX_PATH=${prefix})

  build(STATUS status OUTPUT output)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${generator}: the first build failed:\n${output}")
  endif()
  file(STRINGS ${bin}/tools.txt tools)
  set(expected ${prefix}/bin/helpc${CMAKE_EXECUTABLE_SUFFIX} ${prefix}/bin/hlptool${CMAKE_EXECUTABLE_SUFFIX}
               ${bin}/help/manual)
  if(NOT tools STREQUAL expected)
    message(FATAL_ERROR "${generator}: the imported tools and the help file are\n  ${tools}\nnot\n  ${expected}")
  endif()
  expect_compiled_from(${bin}/guide.hlp ${src}/guide.txt)
  expect_compiled_from(${bin}/help/manual ${src}/./manual)  # "./": helpc would read manual.txt

  build(STATUS status OUTPUT output)
  if(NOT status STREQUAL "0" OR output MATCHES "Compiling help file")
    message(FATAL_ERROR "${generator}: a build with nothing changed compiled again or failed:\n${output}")
  endif()
  file(TOUCH ${src}/guide.txt)
  make_newer(${src}/guide.txt ${bin}/guide.hlp)
  build(STATUS status OUTPUT output)
  if(NOT status STREQUAL "0" OR NOT output MATCHES "Compiling help file guide.hlp"
     OR output MATCHES "Compiling help file help/manual")
    message(FATAL_ERROR "${generator}: a newer guide.txt did not compile guide.hlp alone:\n${output}")
  endif()
  file(TOUCH ${prefix}/bin/helpc${CMAKE_EXECUTABLE_SUFFIX})
  make_newer(${prefix}/bin/helpc${CMAKE_EXECUTABLE_SUFFIX} ${bin}/guide.hlp ${bin}/help/manual)
  build(STATUS status OUTPUT output)
  if(NOT status STREQUAL "0" OR NOT output MATCHES "Compiling help file guide.hlp"
     OR NOT output MATCHES "Compiling help file help/manual")
    message(FATAL_ERROR "${generator}: a newer helpc did not compile the help files again:\n${output}")
  endif()

  # A source with an error: each build fails with helpc's diagnostic, and the
  # help file stays as it was.
  file(COPY_FILE ${bin}/guide.hlp ${WORK}/good.hlp)
  # The fault stands on the continuation line: helpc-lsp, where it is
  # installed, names that physical line; helpc's own line number counts the
  # logical line.
  file(WRITE ${src}/guide.txt "\\area 1\r\n\\section Welcome\r\nPress \\\r\n\\(16,1)F1\\(7,0) for help.\r\n")
  make_newer(${src}/guide.txt ${bin}/guide.hlp)
  set(located "${src}/guide.txt:3:11: error: Foreground palette number > 15")
  set(lsp FALSE)
  if(EXISTS ${prefix}/bin/helpc-lsp${CMAKE_EXECUTABLE_SUFFIX})
    set(lsp TRUE)
    set(located "${src}/guide.txt:4:5: error: Foreground palette number > 15")
  endif()
  foreach(attempt first second)
    build(STATUS status OUTPUT output)
    if(status STREQUAL "0" OR NOT output MATCHES "${located}" OR EXISTS ${bin}/guide.hlp.tmp)
      message(FATAL_ERROR "${generator}: the ${attempt} build after the error did not fail with helpc's diagnostic:\n${output}")
    endif()
    run(COMMAND ${CMAKE_COMMAND} -E compare_files ${bin}/guide.hlp ${WORK}/good.hlp STATUS status)
    if(NOT status STREQUAL "0")
      message(FATAL_ERROR "${generator}: the ${attempt} failed build changed guide.hlp")
    endif()
  endforeach()

  # The log says what helpc says: with the error, the warning that tells its
  # cause (from helpc-lsp, where it is installed) and helpc's hint.
  write_source(${src}/guide.txt "\\area 1" "\\section Welcome" "See \\<Index>." "\\Section Index" "Words.")
  make_newer(${src}/guide.txt ${bin}/guide.hlp)
  build(STATUS status OUTPUT output)
  set(expected "helpc: hint: line 4 of ${src}/guide.txt: \\Section is no directive, so helpc ignored the line")
  if(lsp)
    list(APPEND expected "error: 'INDEX' undefined"
         "${src}/guide.txt:4:1: warning: \\Section is no directive")
  endif()
  expect_in_log("${generator}: a \\Section typo" "${output}" ${expected})
  # A source of LF lines: the hint that says so and how to convert it.
  file(WRITE ${src}/guide.txt "\\area 1\n\\section Welcome\nText\n")
  make_newer(${src}/guide.txt ${bin}/guide.hlp)
  build(STATUS status OUTPUT output)
  expect_in_log("${generator}: a source of LF lines" "${output}"
                "helpc: hint: the lines of ${src}/guide.txt end in LF alone"
                "convert the file with unix2dos ${src}/guide.txt")
  # A compile that succeeds shows helpc's hints as well.
  write_source(${src}/guide.txt "\\area 1" "\\section Welcome" "Text" "\\secton Printing" "More text.")
  make_newer(${src}/guide.txt ${bin}/guide.hlp)
  build(STATUS status OUTPUT output)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${generator}: the build with a misspelt directive failed:\n${output}")
  endif()
  expect_in_log("${generator}: a compile that succeeds" "${output}"
                "helpc: hint: line 4 of ${src}/guide.txt: \\secton is no directive, so helpc ignored the line; did you mean \\section?")

  # The mended source.
  write_source(${src}/guide.txt "\\area 1" "\\section Welcome" "Press \\(15,1)F1\\(7,0) for help.")
  make_newer(${src}/guide.txt ${bin}/guide.hlp)
  build(STATUS status OUTPUT output)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${generator}: the build of the mended source failed:\n${output}")
  endif()
  expect_compiled_from(${bin}/guide.hlp ${src}/guide.txt)
endfunction()

set(generators "${GENERATOR}")
find_program(ninja ninja)
find_program(make make)
if(ninja AND NOT GENERATOR STREQUAL "Ninja")
  list(APPEND generators Ninja)
elseif(make AND NOT GENERATOR STREQUAL "Unix Makefiles")
  list(APPEND generators "Unix Makefiles")
endif()
foreach(generator IN LISTS generators)
  try_generator("${generator}")
  message(STATUS "consumer: ${generator}: incremental, and a failed compile names its source")
endforeach()
