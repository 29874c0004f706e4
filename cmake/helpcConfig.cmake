# find_package(helpc): the imported executables helpc::helpc and
# helpc::hlptool (and every further tool as helpc::<name>), and the
# function helpc_add_help() that compiles a help file as part of a build.
if(CMAKE_VERSION VERSION_LESS 3.20)
  set(helpc_FOUND FALSE)
  set(helpc_NOT_FOUND_MESSAGE "helpc's CMake package needs CMake 3.20 or later")
  return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/helpcTargets.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/HelpcAddHelp.cmake)
