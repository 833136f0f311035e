# Run by cpack after it has installed the files to pack (CPACK_PRE_BUILD_SCRIPTS):
# the directories it made have the modes of the caller's umask (0700 under
# umask 077); the package's are 0755 whatever the umask.
file(GLOB_RECURSE directories LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
list(FILTER directories EXCLUDE REGEX "/DEBIAN$")
foreach(path ${CPACK_TEMPORARY_DIRECTORY} ${directories})
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                      WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
