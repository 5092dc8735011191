# The Debian package: cmake --build build --target package writes
# build/quorvantelle_<version>_<arch>.deb with CPack's DEB generator.
# Its dependencies are found from the binary (dpkg-shlibdeps, in dpkg-dev);
# the spooler library is loaded only for cups: and ipp(s):// destinations, and net-snmp's
# only to ask a network printer's agent, so the package recommends them
# rather than depending on them.

set(QUORVANTELLE_MAINTAINER "the Quorvantelle developers <developers@quorvantelle.example.org>"
    CACHE STRING "The Maintainer field of the Debian package")
set(QUORVANTELLE_PACKAGE_RELEASE 1 CACHE STRING "The Debian revision of the package's version")

# What Debian's policy wants beside the program: the copyright file, and
# the changelog and manual page compressed with gzip -9n (no name or time
# stamp, so that the package builds the same twice).
set(package_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})
add_custom_command(OUTPUT changelog.Debian.gz
  COMMAND gzip -9n -c ${CMAKE_CURRENT_LIST_DIR}/changelog > changelog.Debian.gz
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog VERBATIM)
add_custom_target(package_documents ALL DEPENDS changelog.Debian.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz
        DESTINATION ${package_doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${QUORVANTELLE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen set-up utility for PCL 5 laser printers")
set(CPACK_PACKAGE_DESCRIPTION
"Quorvantelle paints one fixed 80 by 25 menu in a terminal and turns single
key presses into printer commands for a PCL 5 laser printer and its HP-GL/2
mode: reset, orientation, duplex, margins, page length, lines per inch,
paper size, copies, bitmap fonts and scalable typefaces.
.
Commands go to a parallel or USB printer device, a serial port, a network
printer (AppSocket) or a CUPS queue.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QUORVANTELLE_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcups2, libsnmp40")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# strip keeps the compilers' .comment notes; Debian's own packages drop them.
find_program(QUORVANTELLE_OBJCOPY NAMES ${CMAKE_OBJCOPY} objcopy)
if(QUORVANTELLE_OBJCOPY)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${QUORVANTELLE_OBJCOPY}\" --remove-section=.comment
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quorvantelle\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endif()

# The same package from the same sources, built twice: every member's time
# is the changelog's date, unless the builder sets SOURCE_DATE_EPOCH itself.
execute_process(COMMAND dpkg-parsechangelog -l ${CMAKE_CURRENT_LIST_DIR}/changelog -STimestamp
                OUTPUT_VARIABLE QUORVANTELLE_CHANGELOG_TIME OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE changelog_time_status ERROR_QUIET)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog)
if(NOT changelog_time_status EQUAL 0 OR NOT QUORVANTELLE_CHANGELOG_TIME MATCHES "^[0-9]+$")
  message(FATAL_ERROR "the changelog's date could not be read: install Debian's dpkg-dev (sudo apt-get install dpkg-dev)")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/package_time.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/package_time.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/package_time.cmake)
# Installed under /usr, whatever the build's own install prefix is.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
