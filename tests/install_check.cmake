# Installs the build into a prefix of its own and checks what a user gets:
# the program in bin/, which runs, and its manual page, compressed, in
# share/man/man1/, which renders without a warning when groff is there to
# render it. Run with -DBUILD_DIR=... -DPREFIX=... -DSOURCE_DIR=... [-DGROFF=...].

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

foreach(installed bin/quorvantelle share/man/man1/quorvantelle.1.gz share/doc/quorvantelle/copyright
                  share/bash-completion/completions/quorvantelle)
  if(NOT EXISTS "${PREFIX}/${installed}")
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()

execute_process(COMMAND "${PREFIX}/bin/quorvantelle" --version
                RESULT_VARIABLE status OUTPUT_VARIABLE version)
if(NOT status EQUAL 0 OR NOT version MATCHES "^quorvantelle [0-9.]+\n$")
  message(FATAL_ERROR "the installed program answered --version with ${status}: ${version}")
endif()

# The compressed page is the source's page, whole.
execute_process(COMMAND gzip -dc "${PREFIX}/share/man/man1/quorvantelle.1.gz"
                RESULT_VARIABLE status OUTPUT_FILE "${PREFIX}/quorvantelle.1")
file(READ "${PREFIX}/quorvantelle.1" installed_page)
file(READ "${SOURCE_DIR}/quorvantelle.1" source_page)
if(NOT status EQUAL 0 OR NOT installed_page STREQUAL source_page)
  message(FATAL_ERROR "the installed manual page is not the source's quorvantelle.1 (gzip: ${status})")
endif()

if(GROFF)
  # groff exits with 0 even when it warns: its messages are the verdict.
  execute_process(COMMAND "${GROFF}" -man -Tutf8 -ww -z "${PREFIX}/quorvantelle.1"
                  RESULT_VARIABLE status ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "the manual page does not render cleanly:\n${warnings}")
  endif()
  # A name to type (QUORVANTELLE_NET_TIMEOUT, a path) is never broken at a
  # line end, at whatever width a terminal shows the page.
  foreach(width 60 66 72 78 80 90 100 120 132)
    execute_process(COMMAND "${GROFF}" -man -Tascii -P-cbou -rLL=${width}n "${PREFIX}/quorvantelle.1"
                    OUTPUT_VARIABLE rendered ERROR_QUIET)
    string(REGEX MATCH "[A-Z_/][A-Z0-9_/]+-\n" broken "${rendered}")
    if(broken)
      message(FATAL_ERROR "the manual page breaks a name at a line end at ${width} columns: ${broken}")
    endif()
  endforeach()
endif()

file(REMOVE_RECURSE "${PREFIX}")
