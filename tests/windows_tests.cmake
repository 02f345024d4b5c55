# The tests of the Windows program: cross-built with it and run under Wine
# (CMake runs them through CMAKE_CROSSCOMPILING_EMULATOR, which `make test`
# points at a wineserver kept alive for the whole run).
#
# GoogleTest is built for the target from Debian's sources.
set(SB_WINDOWS_TESTS OFF)
set(SB_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built for the target")
if(NOT EXISTS ${SB_GOOGLETEST_SOURCE}/CMakeLists.txt)
  if(SB_REQUIRE_TESTS)
    message(FATAL_ERROR "The Windows tests need GoogleTest's sources: run scripts/setup windows")
  endif()
  message(STATUS "Windows tests left out: GoogleTest's sources are missing")
  return()
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${SB_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)
message(STATUS "Windows tests: the files marked LINUX_ONLY run in the Linux build only")
set(SB_WINDOWS_TESTS ON)
