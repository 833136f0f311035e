# LEDBOARD_BUILD_FUZZ=ON needs clang and implies ASan + UBSan: the fuzz targets
# and the whole project (core, programs, tests) are built with them, so that one
# clang build serves the fuzzers and the sanitizer run of the suite.
if(LEDBOARD_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "LEDBOARD_BUILD_FUZZ needs clang: configure with CXX=clang++")
  endif()
  if(LEDBOARD_SANITIZE STREQUAL "")
    set(LEDBOARD_SANITIZE address)
  elseif(NOT LEDBOARD_SANITIZE STREQUAL "address")
    message(FATAL_ERROR "LEDBOARD_BUILD_FUZZ goes with LEDBOARD_SANITIZE=address only")
  endif()
endif()

# LEDBOARD_SANITIZE=address builds everything with ASan + UBSan, =thread with TSan.
if(LEDBOARD_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(LEDBOARD_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT LEDBOARD_SANITIZE STREQUAL "")
  message(FATAL_ERROR "LEDBOARD_SANITIZE must be empty, 'address' or 'thread'")
endif()
