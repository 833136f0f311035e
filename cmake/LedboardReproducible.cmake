# The same programs from every clone of a commit, wherever it is checked out:
# the paths of the source and build folders, which the debug information (and
# so the build ID, which the package keeps) and __FILE__ would hold, are
# written as "." instead. Debuggers then find the sources from the checkout's
# top folder. The build folder comes second: GCC takes the last matching map,
# clang the longest, so a build folder inside the checkout maps as itself. The
# way from the build folder to the sources stays (moc's output includes the
# headers by it), so the programs are the same where that way is: a build
# folder of one name inside the checkout, as the scripts make it.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=." LEDBOARD_HAS_FILE_PREFIX_MAP)
if(LEDBOARD_HAS_FILE_PREFIX_MAP)
  add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
                      "-ffile-prefix-map=${PROJECT_BINARY_DIR}=.")
endif()
