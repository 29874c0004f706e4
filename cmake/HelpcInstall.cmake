# The install rules: the tools, their manual pages, the documents and
# examples, the editor support and the CMake package. The lists they install
# are set in the top-level CMakeLists.txt. Below the prefix:
#
#   bin/                       the tools
#   share/man/man1/            their manual pages
#   share/doc/helpc/           README.md, LICENSE, docs/*.md, examples/ (with
#                              the viewer over libhelpc)
#   share/vim/vimfiles/, ...   the editor support, per HELPC_EDITORS, with
#                              Emacs's startup file in /etc/emacs/site-start.d
#                              (etc/emacs/site-start.d below another prefix)
#   lib/cmake/helpc/           helpcConfig.cmake and its version file, the
#                              imported targets and helpc_add_help()
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(HELPC_INSTALL_CMAKEDIR lib/cmake/helpc CACHE STRING
    "Folder below the prefix for the CMake package files of helpc")

install(TARGETS ${HELPC_INSTALL_TOOLS} EXPORT helpcTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

foreach(page IN LISTS HELPC_MAN_PAGES)
  # The section is the first character of the extension: helpc.1 goes to man1.
  get_filename_component(extension ${page} LAST_EXT)
  string(SUBSTRING ${extension} 1 1 section)
  # Pages of section 3, the library's, go with its development files.
  set(component ${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME})
  if(section STREQUAL "3")
    set(component libhelpc-dev)
  endif()
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}
        FILES_MATCHING PATTERN "*.md")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        FILES_MATCHING PATTERN "*.txt" PATTERN "*.md" PATTERN "*.c")

foreach(editor destination IN ZIP_LISTS HELPC_EDITORS HELPC_EDITOR_DESTINATIONS)
  # An editor whose folder is not there yet is skipped (configure again once
  # it is).
  if(EXISTS ${PROJECT_SOURCE_DIR}/editors/${editor})
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/editors/${editor}/ DESTINATION ${destination}
            PATTERN "README*" EXCLUDE PATTERN "*.in" EXCLUDE)
  endif()
endforeach()

# Emacs's startup file, which makes the .txt files that are help sources
# helpc-mode buffers: Debian's Emacs loads every file of
# /etc/emacs/site-start.d at its start. It names the folder of helpc-mode.el
# (a Debian package's conffile: packaging/). Below another prefix it goes
# to etc/emacs/site-start.d there, to be loaded by hand or from an init file.
set(HELPC_EMACS_LISPDIR ${CMAKE_INSTALL_PREFIX}/share/emacs/site-lisp/helpc)
set(HELPC_EMACS_STARTUP_DIR ${CMAKE_INSTALL_SYSCONFDIR}/emacs/site-start.d)
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(HELPC_EMACS_STARTUP_DIR /etc/emacs/site-start.d)
endif()
configure_file(${PROJECT_SOURCE_DIR}/editors/emacs/50helpc.el.in ${PROJECT_BINARY_DIR}/editors/emacs/50helpc.el @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/editors/emacs/50helpc.el DESTINATION ${HELPC_EMACS_STARTUP_DIR})

# The CMake package. The tools run on the machine that builds, whatever a
# consuming project builds for, so the version file does not compare
# pointer sizes (ARCH_INDEPENDENT).
write_basic_package_version_file(${PROJECT_BINARY_DIR}/helpcConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
# Where the shared library is built the package imports it too
# (helpc::libhelpc), and goes with the library's development files.
set(component ${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME})
if(TARGET libhelpc)
  set(component libhelpc-dev)
endif()
install(EXPORT helpcTargets NAMESPACE helpc:: DESTINATION ${HELPC_INSTALL_CMAKEDIR} COMPONENT ${component})
install(FILES ${PROJECT_SOURCE_DIR}/cmake/helpcConfig.cmake
              ${PROJECT_SOURCE_DIR}/cmake/HelpcAddHelp.cmake
              ${PROJECT_SOURCE_DIR}/cmake/HelpcCompile.cmake
              ${PROJECT_BINARY_DIR}/helpcConfigVersion.cmake
        DESTINATION ${HELPC_INSTALL_CMAKEDIR} COMPONENT ${component})
