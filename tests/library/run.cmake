# The library as others use it: the build installed into WORK/prefix, the
# example viewer built against that installation through pkg-config alone
# and through find_package(helpc), and the Python package imported from it.
# Each viewer opens the example manual, finds "Contents", prints page 0 as
# hlptool view does, and follows a link by its number.
#   -DBUILD -DCONFIG -DGENERATOR -DWORK -DPKG_CONFIG -DCC -DPYTHON3 -DEXAMPLE
#   -DCONSUMER -DMANUAL -DHELPC -DHLPTOOL -DLIBDIR -DPYTHONDIR (PYTHON3 empty: no
#   Python check)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(prefix ${WORK}/prefix)
function(run)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "INPUT" "")
  set(input)
  if(arg_INPUT)
    set(input INPUT_FILE ${arg_INPUT})
  endif()
  execute_process(COMMAND ${arg_UNPARSED_ARGUMENTS} ${input} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${arg_UNPARSED_ARGUMENTS}\nfailed: ${status}\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix} --config ${CONFIG})
foreach(file include/helpc/helpc.h ${LIBDIR}/libhelpc.so.1 ${LIBDIR}/pkgconfig/helpc.pc lib/cmake/helpc/helpcConfig.cmake)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "the installation lacks ${file}")
  endif()
endforeach()
run(${HELPC} ${MANUAL} ${WORK}/manual.hlp)
run(${HLPTOOL} view --color=never ${WORK}/manual.hlp 0)
set(page "${out}")

# Through pkg-config: the flags it gives, nothing else.
set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
run(${PKG_CONFIG} --cflags --libs helpc)
string(STRIP "${out}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
# The run path from pkg-config's libdir, as docs/library.md tells: the
# viewer then runs with nothing set in the environment.
run(${PKG_CONFIG} --variable=libdir helpc)
string(STRIP "${out}" libdir)
run(${CC} -std=c99 -Wall -Wextra -Werror ${EXAMPLE} ${flags} -Wl,-rpath,${libdir} -o ${WORK}/viewer-pkg-config)
unset(ENV{LD_LIBRARY_PATH})

# Through find_package(helpc), which gives the viewer its run path.
run(${CMAKE_COMMAND} -S ${CONSUMER} -B ${WORK}/cmake -G ${GENERATOR} -DCMAKE_BUILD_TYPE=${CONFIG}
    -DCMAKE_PREFIX_PATH=${prefix} -DEXAMPLE=${EXAMPLE})
run(${CMAKE_COMMAND} --build ${WORK}/cmake --config ${CONFIG})
file(GLOB_RECURSE viewer_cmake ${WORK}/cmake/viewer ${WORK}/cmake/*/viewer)

file(WRITE ${WORK}/follow-first-link "1\n")
string(ASCII 27 esc)
foreach(viewer ${WORK}/viewer-pkg-config ${viewer_cmake})
  run(${viewer} --text ${WORK}/manual.hlp Contents)
  if(NOT out STREQUAL page)
    file(WRITE ${WORK}/viewer.txt "${out}")
    file(WRITE ${WORK}/hlptool.txt "${page}")
    message(FATAL_ERROR "${viewer} prints another page 0 than hlptool view: compare ${WORK}/viewer.txt and ${WORK}/hlptool.txt")
  endif()
  # Shown with colours, the page lists its links by number; 1 follows the
  # first, whose page begins with its title in bold.
  run(${viewer} ${WORK}/manual.hlp INPUT ${WORK}/follow-first-link)
  if(NOT out MATCHES "\n  \\[1\\] ([^\n]+)\n.*link> ${esc}\\[1m([^\n]*)${esc}\\[0m\n")
    message(FATAL_ERROR "${viewer} did not follow link 1:\n${out}")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_2 OR NOT out MATCHES "${esc}\\[[0-9]+;[0-9]+m")
    message(FATAL_ERROR "${viewer} followed link 1 (${CMAKE_MATCH_1}) to ${CMAKE_MATCH_2}, or shows no colours")
  endif()
endforeach()
if(NOT viewer_cmake)
  message(FATAL_ERROR "the viewer built through find_package(helpc) is not there")
endif()

# Python: the installed package finds the installed library by itself.
if(PYTHON3)
  set(ENV{PYTHONPATH} ${prefix}/${PYTHONDIR})
  set(ENV{PYTHONDONTWRITEBYTECODE} 1)
  run(${PYTHON3} -c "import helpc, sys; f = helpc.HelpFile(sys.argv[1]); sys.stdout.write(f.page_text(f.find('Contents')))"
      ${WORK}/manual.hlp)
  if(NOT out STREQUAL page)
    message(FATAL_ERROR "the installed Python package prints another page 0 than hlptool view")
  endif()
endif()
