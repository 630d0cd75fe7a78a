# Read by cpack: a Debian package installs under /usr, and holds the paths
# its build was configured with (the manual page, the module's place).
if(CPACK_GENERATOR STREQUAL "DEB" AND
   NOT CPACK_PACKAGING_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR
    "This build installs under ${CPACK_PACKAGING_INSTALL_PREFIX}; a Debian "
    "package is made of a build configured with -DCMAKE_INSTALL_PREFIX=/usr")
endif()
