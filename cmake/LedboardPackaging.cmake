# The Debian package of ledboard, made by CPack's DEB generator from the install
# rules (prefix /usr):
#   cpack --config build/CPackConfig.cmake -B build/package
# gives build/package/ledboard_<version>_<architecture>.deb. The shared libraries
# that the programs link (Qt, FreeType, fontconfig, the C++ runtime) become
# dependencies through dpkg-shlibdeps (package dpkg-dev); what the programs load
# or open at run time is listed here.

# The package's documents: the licence in Debian's machine-readable copyright
# form, and the changelog of a native package, compressed as the policy asks.
# debian/changelog's first entry must carry the project's version (the package
# test checks it).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(changelog ${PROJECT_BINARY_DIR}/debian/changelog)
add_custom_command(OUTPUT ${changelog}.gz
                   COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/debian/changelog ${changelog}
                   COMMAND ${GZIP_PROGRAM} -9nf ${changelog}
                   DEPENDS ${PROJECT_SOURCE_DIR}/debian/changelog
                   COMMENT "Compressing the changelog"
                   VERBATIM)
add_custom_target(changelog ALL DEPENDS ${changelog}.gz)
install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright ${changelog}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# CPack strips the programs and modules with a bare strip(1), which keeps the compiler's
# notes in .comment; take them out too, as Debian's own packaging does. This
# rule comes after the programs' own install rules (subdirectories added above).
set(installed_programs ${CMAKE_INSTALL_BINDIR}/ledboard-send)
if(LEDBOARD_BUILD_GUI)
  list(APPEND installed_programs ${CMAKE_INSTALL_BINDIR}/ledboard
       ${LEDBOARD_MODULE_DIR}/ledboard-mqtt.so ${LEDBOARD_MODULE_DIR}/ledboard-web.so)
endif()
if(CMAKE_OBJCOPY)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(program ${installed_programs})
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${program}\"
                        COMMAND_ERROR_IS_FATAL ANY)
      endforeach()
    endif()")
endif()

set(LEDBOARD_PACKAGE_MAINTAINER "ledboard developers <ledboard@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ledboard)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${LEDBOARD_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen LED message board")
set(CPACK_PACKAGE_DESCRIPTION
    "ledboard turns the whole screen into a simulated electronic message board:\n"
    "48 x 32 LEDs on black scroll a message drawn from a Japanese font, in one of\n"
    "seven colours. The board is worked with the mouse and driven remotely by UDP\n"
    "datagrams, which ledboard-send sends from a shell. ledboard-send also shows\n"
    "in the terminal how a message will look on the board.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# The same package from every build of a commit: CPack packs the files sorted,
# owned by root, and dated SOURCE_DATE_EPOCH, which the first script sets; the
# second gives the directories the same modes under any umask.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/LedboardPackageTime.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/LedboardPackageModes.cmake)
set(CPACK_LEDBOARD_SOURCE_DIR ${PROJECT_SOURCE_DIR})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Fonts and Qt's Japanese texts are opened, and the platform plugins loaded, at
# run time, so no library dependency names them.
set(qt_floor "${Qt6_VERSION_MAJOR}.${Qt6_VERSION_MINOR}")
set(runtime_packages fonts-ipafont-gothic "qt6-translations-l10n (>= ${qt_floor})")
if(LEDBOARD_BUILD_GUI)
  list(APPEND runtime_packages "qt6-qpa-plugins (>= ${qt_floor})")
endif()
list(JOIN runtime_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# The Windows Mincho face names resolve to the IPA Mincho fonts when installed.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-ipafont-mincho)

include(CPack)
