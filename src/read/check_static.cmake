# The static archive as others link it: the build installed into
# WORK/prefix, examples/viewer linked with libhelpc.a through
# `pkg-config --static` and through find_package(helpc)'s
# helpc::libhelpc_static (examples/viewer/CMakeLists.txt, under each of the
# GENERATORS), each viewer needing no libhelpc at run time and printing the
# page that hlptool view prints.
#   -DBUILD -DCONFIG -DWORK -DPKG_CONFIG -DCC -DREADELF -DEXAMPLE_DIR -DMANUAL
#   -DHELPC -DHLPTOOL -DLIBDIR -DGENERATORS=Ninja|Unix Makefiles
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(prefix ${WORK}/prefix)
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}\nfailed: ${status}\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix} --config ${CONFIG})
if(NOT EXISTS ${prefix}/${LIBDIR}/libhelpc.a)
  message(FATAL_ERROR "the installation lacks ${LIBDIR}/libhelpc.a")
endif()
run(${HELPC} ${MANUAL} ${WORK}/manual.hlp)
run(${HLPTOOL} view --color=never ${WORK}/manual.hlp Contents)
set(page "${out}")

# pkg-config --static, with the archive named where the flags name the
# library (-lhelpc would take the shared one beside it).
set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
run(${PKG_CONFIG} --static --cflags --libs helpc)
string(STRIP "${out}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
list(TRANSFORM flags REPLACE "^-lhelpc$" "-l:libhelpc.a")
run(${CC} -std=c99 -Wall -Wextra -Werror ${EXAMPLE_DIR}/viewer.c ${flags} -o ${WORK}/viewer-pkg-config)
set(viewers ${WORK}/viewer-pkg-config)

string(REPLACE "|" ";" generators "${GENERATORS}")
foreach(generator IN LISTS generators)
  string(MAKE_C_IDENTIFIER "${generator}" name)
  run(${CMAKE_COMMAND} -S ${EXAMPLE_DIR} -B ${WORK}/${name} -G ${generator} -DCMAKE_BUILD_TYPE=${CONFIG}
      -DCMAKE_PREFIX_PATH=${prefix} -DVIEWER_STATIC=ON -DCMAKE_C_FLAGS=-Werror)
  run(${CMAKE_COMMAND} --build ${WORK}/${name} --config ${CONFIG})
  list(APPEND viewers ${WORK}/${name}/viewer)
endforeach()

foreach(viewer IN LISTS viewers)
  run(${READELF} -d ${viewer})
  if(out MATCHES "libhelpc")
    message(FATAL_ERROR "${viewer} needs the shared library:\n${out}")
  endif()
  run(${viewer} --text ${WORK}/manual.hlp Contents)
  if(NOT out STREQUAL page)
    message(FATAL_ERROR "${viewer}, linked statically, prints another page than hlptool view")
  endif()
endforeach()
