# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE): the package's time
# stamps come from SOURCE_DATE_EPOCH, which CPack's DEB generator honours, so
# two builds of one commit give the same package byte for byte. When the caller
# has not set it, it is the commit's time, or, in a source tree without git, the
# time of debian/changelog's latest entry.
if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  return()
endif()
set(epoch "")
find_program(LEDBOARD_GIT git)
if(LEDBOARD_GIT AND EXISTS "${CPACK_LEDBOARD_SOURCE_DIR}/.git")
  execute_process(COMMAND "${LEDBOARD_GIT}" -C "${CPACK_LEDBOARD_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  execute_process(COMMAND dpkg-parsechangelog -l "${CPACK_LEDBOARD_SOURCE_DIR}/debian/changelog"
                          -S Timestamp
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "No time for the package's files: neither the commit's nor debian/changelog's")
endif()
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
