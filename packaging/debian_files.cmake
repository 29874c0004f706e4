# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the installed tree of a package,
# before it is packed. For the Debian package: the copyright file and the
# changelog in share/doc/helpc, where the copyright file stands in for
# LICENSE, and the manual pages and the changelog compressed with gzip -9n,
# as Debian's policy asks. Other packages keep the tree as installed.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(root ${CPACK_TEMPORARY_DIRECTORY}/${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${root}/${CPACK_HELPC_DOCDIR})
file(COPY ${CPACK_HELPC_PACKAGING_DIR}/copyright DESTINATION ${doc})
file(REMOVE ${doc}/LICENSE)

# The changelog must name the version being packed, or lintian complains.
file(STRINGS ${CPACK_HELPC_PACKAGING_DIR}/changelog top LIMIT_COUNT 1)
if(NOT top MATCHES "^helpc \\(${CPACK_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with \"${top}\"; add an entry for version ${CPACK_PACKAGE_VERSION}")
endif()
file(COPY_FILE ${CPACK_HELPC_PACKAGING_DIR}/changelog ${doc}/changelog)

if(CPACK_HELPC_GZIP)
  file(GLOB_RECURSE pages ${root}/${CPACK_HELPC_MANDIR}/*)
  foreach(file IN LISTS pages ITEMS ${doc}/changelog)
    if(NOT file MATCHES "\\.gz$")
      execute_process(COMMAND ${CPACK_HELPC_GZIP} -9n ${file} COMMAND_ERROR_IS_FATAL ANY)
    endif()
  endforeach()
else()
  message(WARNING "gzip was not found: the manual pages and the changelog are packed uncompressed")
endif()
