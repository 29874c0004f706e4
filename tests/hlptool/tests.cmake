# Tests of hlptool: files the compiler writes pass check, damaged files are
# rejected with their fault named, dumps are compared with golden files.
# Included into the top directory (see tools/hlptool/CMakeLists.txt), so
# paths are spelt out.
find_package(GTest REQUIRED)
include(GoogleTest)

set(HLPTOOL_TEST_DIR ${PROJECT_SOURCE_DIR}/tests/hlptool)
add_executable(hlptool_tests ${HLPTOOL_TEST_DIR}/hlptool_test.cpp)
target_link_libraries(hlptool_tests PRIVATE hlptool_lib GTest::gtest_main)
target_compile_definitions(hlptool_tests PRIVATE
  HLPTOOL_TEST_DIR="${HLPTOOL_TEST_DIR}"
  HELPC_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
set_target_properties(hlptool_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests/hlptool)
gtest_discover_tests(hlptool_tests DISCOVERY_TIMEOUT 60)
