# helpc_add_help(TARGET <name> SOURCE <help source> [OUTPUT <help file>])
#
# Compiles a help source into a help file as part of the build, by the
# target <name>, which is built by default. SOURCE is relative to the
# current source folder, OUTPUT to the current binary folder, and both are
# taken as the exact names of the files: no ".txt" or ".hlp" is appended.
# Without OUTPUT the help file is named as helpc names it, the source's file
# name before its first "." followed by ".hlp", in the current binary folder.
# The full name of the help file is the target's property HELPC_OUTPUT.
#
# The help file is compiled again when the source or helpc changes, and
# only then, under every generator. helpc writes to <help file>.tmp, and
# only a compile with exit status 0 renames it to the help file
# (HelpcCompile.cmake): a failed compile prints helpc's diagnostics as
# FILE:LINE:COL: error: MESSAGE, naming the source in full, and fails the
# build; the last good help file stays, and the next build tries again.
#
# Works with helpc's installed package (find_package(helpc)) and inside
# helpc's own build (add_subdirectory), where helpc::helpc names the target
# that builds helpc.
function(helpc_add_help)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET;SOURCE;OUTPUT" "")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_TARGET OR NOT arg_SOURCE)
    message(FATAL_ERROR "usage: helpc_add_help(TARGET name SOURCE file.txt [OUTPUT file.hlp])")
  endif()
  if(NOT TARGET helpc::helpc)
    message(FATAL_ERROR "helpc_add_help: there is no target helpc::helpc; call find_package(helpc) first")
  endif()

  cmake_path(ABSOLUTE_PATH arg_SOURCE BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
             NORMALIZE OUTPUT_VARIABLE source)
  if(arg_OUTPUT)
    cmake_path(ABSOLUTE_PATH arg_OUTPUT BASE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
               NORMALIZE OUTPUT_VARIABLE output)
  else()
    cmake_path(GET source FILENAME name)
    string(FIND "${name}" "." dot)
    if(dot GREATER_EQUAL 0)
      string(SUBSTRING "${name}" 0 ${dot} name)
    endif()
    set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}.hlp)
  endif()

  # helpc runs in the help file's folder and is given short relative names:
  # it reads names of at most 255 characters, and appends ".txt" to a
  # source name without any "." (in its folders either), which "./" keeps
  # from happening. The temporary name always holds a ".", so helpc writes
  # exactly that file.
  cmake_path(GET output PARENT_PATH folder)
  cmake_path(GET output FILENAME output_name)
  set(temporary ${output_name}.tmp)
  cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${folder} OUTPUT_VARIABLE source_name)
  string(FIND "${source_name}" "." dot)
  if(dot LESS 0)
    cmake_path(GET source_name PARENT_PATH source_folder)
    cmake_path(GET source_name FILENAME source_file)
    if(source_folder STREQUAL "")
      set(source_name ./${source_file})
    else()
      set(source_name ${source_folder}/./${source_file})
    endif()
  endif()
  foreach(name IN ITEMS "${source_name}" "${temporary}")
    string(LENGTH "${name}" length)
    if(length GREATER 255)
      message(FATAL_ERROR "helpc_add_help: the name ${name} is longer than the 255 characters helpc reads")
    endif()
  endforeach()

  file(MAKE_DIRECTORY ${folder})
  cmake_path(RELATIVE_PATH output BASE_DIRECTORY ${CMAKE_BINARY_DIR} OUTPUT_VARIABLE shown)
  # Where helpc-lsp is there too, it tells where in the source each error
  # stands.
  set(lsp "")
  if(TARGET helpc::helpc-lsp)
    set(lsp -DHELPC_LSP=$<TARGET_FILE:helpc::helpc-lsp>)
  endif()
  # The temporary file is no byproduct: it never outlives the command, and
  # Ninja would take a missing byproduct for a reason to run it again.
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DHELPC=$<TARGET_FILE:helpc::helpc> -DSOURCE=${source_name}
            -DSHOWN=${source} -DOUTPUT=${output_name} ${lsp}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/HelpcCompile.cmake
    WORKING_DIRECTORY ${folder}
    DEPENDS ${source} helpc::helpc ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/HelpcCompile.cmake
    COMMENT "Compiling help file ${shown}"
    VERBATIM)
  add_custom_target(${arg_TARGET} ALL DEPENDS ${output})
  set_target_properties(${arg_TARGET} PROPERTIES HELPC_OUTPUT ${output})
endfunction()
