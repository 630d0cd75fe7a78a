# Where `cmake --install` puts the program and its files, and the Debian
# package `cpack -G DEB` makes of them.
include(GNUInstallDirs)

# The manual page, compressed as Debian ships manual pages.
set(VORPLEX_MANPAGE ${PROJECT_BINARY_DIR}/vorplex.1.gz)
add_custom_command(
  OUTPUT ${VORPLEX_MANPAGE}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/doc/vorplex.1
          ${PROJECT_BINARY_DIR}/vorplex.1
  COMMAND gzip -9 -n -f ${PROJECT_BINARY_DIR}/vorplex.1
  DEPENDS ${PROJECT_SOURCE_DIR}/doc/vorplex.1
  VERBATIM)
add_custom_target(manpage ALL DEPENDS ${VORPLEX_MANPAGE})

install(TARGETS vorplex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The image decoders, where the program looks for them relative to itself.
install(TARGETS vorplex_image_decoder_module
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/${VORPLEX_MODULE_SUBDIR})
install(FILES ${VORPLEX_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The licence where Debian looks for a package's copyright file.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
install(FILES share/sample-diskette.img
        DESTINATION ${CMAKE_INSTALL_DATADIR}/vorplex)
# Completion of the commands and options, loaded by bash-completion on demand.
install(FILES share/bash-completion/completions/vorplex
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorplex)
set(CPACK_PACKAGE_VENDOR "The VORPLEX developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "An 80x25 colour text-mode catalogue of the files on numbered diskettes.\n"
  "For one diskette at a time it lists the root directory of a FAT diskette\n"
  "image, a floppy drive or a folder and stores one record per file; the\n"
  "catalogue can then be searched, browsed and edited, sorted, scanned for\n"
  "names stored twice, and printed.")
set(CPACK_STRIP_FILES ON)
set(VORPLEX_MAINTAINER "The VORPLEX developers <vorplex@example.org>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VORPLEX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
