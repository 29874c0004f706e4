# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the installed tree of the
# packages, before they are packed. For the Debian packages: in each
# package's share/doc/<package>, the copyright file and the changelog, where
# the copyright file stands in for LICENSE, and the manual pages and the
# changelog compressed with gzip -9n, as Debian's policy asks. Each package
# has a tree of its own where the build makes one per component, named as
# its package is. Other packages keep the tree as installed.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

# The changelog must name the version being packed, or lintian complains.
file(STRINGS ${CPACK_HELPC_PACKAGING_DIR}/changelog top LIMIT_COUNT 1)
if(NOT top MATCHES "^helpc \\(${CPACK_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with \"${top}\"; add an entry for version ${CPACK_PACKAGE_VERSION}")
endif()

if(CPACK_DEB_COMPONENT_INSTALL)
  set(packages ${CPACK_COMPONENTS_ALL})
else()
  set(packages ${CPACK_PACKAGE_NAME})
endif()
foreach(package IN LISTS packages)
  set(root ${CPACK_TEMPORARY_DIRECTORY}/${CPACK_PACKAGING_INSTALL_PREFIX})
  if(CPACK_DEB_COMPONENT_INSTALL)
    set(root ${CPACK_TEMPORARY_DIRECTORY}/${package}/${CPACK_PACKAGING_INSTALL_PREFIX})
  endif()
  set(doc ${root}/share/doc/${package})
  # What lintian is told of a package's files it would misjudge.
  if(EXISTS ${CPACK_HELPC_PACKAGING_DIR}/${package}.lintian-overrides)
    file(MAKE_DIRECTORY ${root}/share/lintian/overrides)
    file(COPY_FILE ${CPACK_HELPC_PACKAGING_DIR}/${package}.lintian-overrides ${root}/share/lintian/overrides/${package})
  endif()
  file(COPY ${CPACK_HELPC_PACKAGING_DIR}/copyright DESTINATION ${doc})
  file(REMOVE ${doc}/LICENSE)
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
endforeach()

if(CPACK_DEB_COMPONENT_INSTALL)
  # The components' descriptions hold their summaries.
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
  # What the shared library needs, for libhelpc1's Depends.
  file(GLOB_RECURSE library ${CPACK_TEMPORARY_DIRECTORY}/libhelpc1/*.so.*.*.*)
  if(CPACK_HELPC_DPKG_SHLIBDEPS AND library)
    set(work ${CPACK_TEMPORARY_DIRECTORY}/shlibdeps)
    file(WRITE ${work}/debian/control "")
    execute_process(COMMAND ${CPACK_HELPC_DPKG_SHLIBDEPS} -O ${library} WORKING_DIRECTORY ${work}
                    OUTPUT_VARIABLE depends ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE ${work})
    string(REGEX REPLACE "^shlibs:Depends=([^\n]*)\n?$" "\\1" depends "${depends}")
    set(CPACK_DEBIAN_LIBHELPC1_PACKAGE_DEPENDS "${depends}")
  endif()
endif()
