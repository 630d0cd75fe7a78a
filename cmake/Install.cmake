# Where `cmake --install` puts the program and its files, and the Debian
# package `cpack -G DEB` makes of them.
include(GNUInstallDirs)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/doc/changelog)

# The manual page names the version --version prints and the directories
# this build installs to.
set(VORPLEX_MODULE_PATH
    ${CMAKE_INSTALL_FULL_LIBDIR}/${VORPLEX_MODULE_SUBDIR}/${VORPLEX_MODULE_NAME}.so)
set(VORPLEX_SAMPLE_DISKETTE
    ${CMAKE_INSTALL_FULL_DATADIR}/vorplex/sample-diskette.img)
set(VORPLEX_COPYRIGHT_FILE ${CMAKE_INSTALL_FULL_DOCDIR}/copyright)
foreach(path MODULE_PATH MODULE_FROM_BINDIR SAMPLE_DISKETTE COPYRIGHT_FILE)
  string(REPLACE "-" "\\-" VORPLEX_MAN_${path} "${VORPLEX_${path}}")
endforeach()
configure_file(doc/vorplex.1.in ${PROJECT_BINARY_DIR}/vorplex.1 @ONLY)

# The changelog, in Debian's format, starts with the project's version.
file(STRINGS doc/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^${PROJECT_NAME} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "doc/changelog begins with \"${changelog_head}\", "
          "not with an entry of version ${PROJECT_VERSION}")
endif()

# The machine-readable copyright file, made of the licence.
file(READ LICENSE licence)
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.+)$")
  message(FATAL_ERROR "LICENSE holds no \"Copyright (c)\" line before its terms")
endif()
set(VORPLEX_COPYRIGHT "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" terms)
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " VORPLEX_LICENCE_TERMS "${terms}")
configure_file(doc/copyright.in ${PROJECT_BINARY_DIR}/copyright @ONLY)

# The manual page and the changelog, compressed as Debian ships them.
set(VORPLEX_MANPAGE ${PROJECT_BINARY_DIR}/vorplex.1.gz)
set(VORPLEX_CHANGELOG ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(
  OUTPUT ${VORPLEX_MANPAGE}
  COMMAND gzip -9 -n -c ${PROJECT_BINARY_DIR}/vorplex.1 > ${VORPLEX_MANPAGE}
  DEPENDS ${PROJECT_BINARY_DIR}/vorplex.1)
add_custom_command(
  OUTPUT ${VORPLEX_CHANGELOG}
  COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/doc/changelog > ${VORPLEX_CHANGELOG}
  DEPENDS ${PROJECT_SOURCE_DIR}/doc/changelog)
add_custom_target(manpage ALL DEPENDS ${VORPLEX_MANPAGE} ${VORPLEX_CHANGELOG})

install(TARGETS vorplex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The image decoders and the helper that loads them, where the program looks
# for them relative to itself.
install(TARGETS vorplex_image_decoder_module
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/${VORPLEX_MODULE_SUBDIR})
install(TARGETS vorplex_decoder
        RUNTIME DESTINATION ${CMAKE_INSTALL_LIBDIR}/${VORPLEX_MODULE_SUBDIR})
install(FILES ${VORPLEX_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/copyright ${VORPLEX_CHANGELOG}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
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
# The package holds what this build installs, where it installs it; the
# Debian package is made of a build configured with
# -DCMAKE_INSTALL_PREFIX=/usr.
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PackagePrefix.cmake)
set(CPACK_STRIP_FILES ON)
# The maintainer: -DVORPLEX_MAINTAINER="Name <address>", else the builder's
# DEBFULLNAME and DEBEMAIL as Debian's tools read them, else the project.
set(maintainer "The VORPLEX developers <vorplex@example.org>")
if("$ENV{DEBEMAIL}" MATCHES "<")
  set(maintainer "$ENV{DEBEMAIL}")
elseif(NOT "$ENV{DEBEMAIL}" STREQUAL "")
  string(STRIP "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>" maintainer)
endif()
set(VORPLEX_MAINTAINER "${maintainer}"
    CACHE STRING "Maintainer field of the Debian package: name <address>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VORPLEX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
