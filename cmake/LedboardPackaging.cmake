# The Debian package of ledboard, made by CPack's DEB generator from the install
# rules (prefix /usr):
#   cpack --config build/CPackConfig.cmake -B build/package
# gives build/package/ledboard_<version>_<architecture>.deb. The shared libraries
# that the programs link (Qt, FreeType, fontconfig, the C++ runtime) become
# dependencies through dpkg-shlibdeps (package dpkg-dev); what the programs load
# or open at run time is listed here.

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
