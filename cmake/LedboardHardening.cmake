# The usual Debian hardening for the ordinary build, which the package is made
# from: fortified libc calls, the strong stack protector, relocations made
# read-only and bound at start (relro, now), and position-independent
# executables. Sanitizer builds go without: fortified calls would bypass the
# sanitizers' own checks of the same functions.
option(LEDBOARD_HARDENING "Build with the usual hardening flags (ignored in sanitizer builds)" ON)
if(LEDBOARD_HARDENING AND LEDBOARD_SANITIZE STREQUAL "")
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  # Fortification works only with optimisation (glibc warns without it).
  add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
  add_compile_options(-fstack-protector-strong)
  add_link_options(-Wl,-z,relro,-z,now)
endif()
