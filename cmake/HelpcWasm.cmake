# The browser's viewer: the reader of help files and its display model
# (src/ground, src/scan, src/read) compiled to WebAssembly with emscripten,
# beside the page of web/. Nothing else of the project is built: no
# compiler, no tools, no tests. Configure with
#
#   emcmake cmake -S . -B build-wasm -DHELPC_WASM=ON
#   cmake --build build-wasm
#
# and open build-wasm/web/index.html from a web server, or, built with
# -DHELPC_WASM_SINGLE_FILE=ON (the module inside helpc.js), from the disk.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "helpc: HELPC_WASM builds with emscripten (Debian package emscripten): "
                      "configure with emcmake cmake -S . -B build-wasm -DHELPC_WASM=ON")
endif()
option(HELPC_WASM_SINGLE_FILE "Put the WebAssembly module inside helpc.js, so that the page opens from the disk" OFF)

set(HELPC_TESTS OFF)
add_subdirectory(${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/src EXCLUDE_FROM_ALL)

set(HELPC_WEB_OUT ${PROJECT_BINARY_DIR}/web)
add_executable(helpc_web ${PROJECT_SOURCE_DIR}/web/helpc_web.cpp)
target_include_directories(helpc_web PRIVATE ${PROJECT_SOURCE_DIR}/web)
target_link_libraries(helpc_web PRIVATE helpc_c)
set_target_properties(helpc_web PROPERTIES OUTPUT_NAME helpc SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${HELPC_WEB_OUT})

# What the page calls: the reader's calls for the bytes it fetches, and the
# heap's allocator for the bytes and strings it passes.
set(exported
  helpc_version helpc_strerror helpc_web_new helpc_web_free helpc_web_put helpc_web_has helpc_web_read
  helpc_web_section_count helpc_web_body helpc_web_identifier helpc_web_take_headings helpc_web_take_body helpc_web_title
  helpc_web_page_html helpc_web_page_text helpc_web_page_json helpc_web_palette_css helpc_web_fault_count helpc_web_fault
  helpc_web_search_start helpc_web_search_step helpc_web_find_name helpc_web_find_identifier helpc_web_area_count helpc_web_area helpc_web_page_matches
  malloc free)
list(TRANSFORM exported PREPEND _)
list(JOIN exported "," exported)
# The reader catches a failed allocation and answers with a code, so the
# module catches C++ exceptions; the heap grows with the file opened.
target_compile_options(helpc_web PRIVATE -fexceptions)
foreach(library helpc_ground helpc_scan helpc_read helpc_c)
  target_compile_options(${library} PRIVATE -fexceptions)
endforeach()
target_link_options(helpc_web PRIVATE
  -fexceptions -sMODULARIZE=1 -sEXPORT_NAME=HelpcModule -sENVIRONMENT=web -sFILESYSTEM=0
  -sALLOW_MEMORY_GROWTH=1 -sEXPORTED_FUNCTIONS=${exported}
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString,stringToUTF8,lengthBytesUTF8)
if(HELPC_WASM_SINGLE_FILE)
  target_link_options(helpc_web PRIVATE -sSINGLE_FILE=1)
endif()
# Debian's emscripten runs its JavaScript optimiser under the system's
# node, which finds the optimiser's modules (acorn) only in Debian's folder.
if(NOT DEFINED ENV{NODE_PATH} AND EXISTS /usr/share/nodejs/acorn)
  set_target_properties(helpc_web PROPERTIES CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=/usr/share/nodejs")
endif()

# The page itself, beside the module.
set(page_files)
# and the package for other pages (npm install FOLDER, or npm pack it):
# the ES module of the JavaScript API, its types, the custom element.
foreach(name index.html viewer.js viewer.css help_file.js search_worker.js helpc.mjs helpc.d.ts help-viewer.mjs package.json)
  add_custom_command(OUTPUT ${HELPC_WEB_OUT}/${name}
                     COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/${name} ${HELPC_WEB_OUT}/${name}
                     DEPENDS ${PROJECT_SOURCE_DIR}/web/${name})
  list(APPEND page_files ${HELPC_WEB_OUT}/${name})
endforeach()
add_custom_target(helpc_web_page ALL DEPENDS ${page_files})

if(COMMAND helpc_summary)
  # The viewer is all that this build makes, whatever else was looked for.
  set_property(GLOBAL PROPERTY HELPC_SUMMARY_BUILT "")
  set_property(GLOBAL PROPERTY HELPC_SUMMARY_LEFT_OUT "")
  helpc_summary(BUILT "browser viewer" "WebAssembly module and page in ${HELPC_WEB_OUT}")
  helpc_summary(LEFT_OUT "everything else" "a WebAssembly build (HELPC_WASM) holds the viewer alone")
  helpc_print_summary()
endif()
