# SPDX-License-Identifier: MIT
# What a distribution needs besides the programs: the copyright file and
# changelog in the documentation folder, and `make package`, a Debian package
# made by CPack from the installed tree (configure with
# -DCMAKE_INSTALL_PREFIX=/usr for one that installs into /usr).
set(TAPESMITH_MAINTAINER "The tapesmith authors <maintainers@tapesmith.invalid>" CACHE STRING
  "The maintainer named in the Debian package and its changelog")

find_program(GZIP gzip REQUIRED)
configure_file(packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${GZIP} -9nc ${CMAKE_BINARY_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tapesmith)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TAPESMITH_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compiler of BF programs into native executables")
set(CPACK_PACKAGE_DESCRIPTION [[
tapesmith compiles a program written in BF, the eight-command tape language,
into a native console executable. The tapesmith desktop application asks for
the source and output files and shows the build's progress; tapesmith-build
does the same from the command line.]])
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Every build runs gcc on a C++ file and strip on the result.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "g++, binutils")
include(CPack)
