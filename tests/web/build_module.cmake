# Builds the browser's viewer with emscripten in a build tree of its own:
#   cmake -DSOURCE=... -DBUILD=... -DGENERATOR=... -DWERROR=ON|OFF -P build_module.cmake
execute_process(COMMAND emcmake ${CMAKE_COMMAND} -S ${SOURCE} -B ${BUILD} -G ${GENERATOR}
                        -DHELPC_WASM=ON -DHELPC_TESTS=OFF -DHELPC_WERROR=${WERROR}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring the viewer's module failed:\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} -j4
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "building the viewer's module failed:\n${output}")
endif()
foreach(name helpc.js helpc.wasm index.html viewer.js viewer.css help_file.js)
  file(SIZE ${BUILD}/web/${name} size)
  message(STATUS "${name}: ${size} bytes")
endforeach()
