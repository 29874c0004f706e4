# Run by ctest after the tests (CTEST_CUSTOM_POST_TEST, CTestCustom.cmake in
# the build folder): the notices that tests printed, each line "notice: ..."
# with the test's name, so that a test skipped, or a part of one, says why
# without `ctest -V`. Nothing is printed when there were none.
#
#   cmake -DLOG=<build>/Testing/Temporary/LastTest.log -P test_notices.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT EXISTS "${LOG}")
  return()
endif()
file(STRINGS "${LOG}" lines)
set(test "")
set(found "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9]+/[0-9]+ Test: (.*)$")
    set(test "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^notice: (.*)$")
    string(APPEND found "  ${test}: ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
if(found)
  message("Notices of the tests (what was skipped, and why):\n${found}")
endif()
