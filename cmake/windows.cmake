# The Windows program as cross-compiled from Debian (cmake/mingw-w64-x86_64.cmake).
#
# CLI11, nlohmann-json and Boost are header-only: the Windows build uses the
# very headers of the build machine's Debian packages, so both programs are
# built from the same library versions. Only those folders are made visible,
# through links in the build tree, never the machine's whole include folder.
set(SB_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${SB_HOST_HEADERS})
foreach(library CLI nlohmann boost)
  find_path(SB_HOST_${library} ${library} PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(SB_HOST_${library})
    file(CREATE_LINK ${SB_HOST_${library}}/${library} ${SB_HOST_HEADERS}/${library} SYMBOLIC)
  else()
    message(FATAL_ERROR "The Windows build needs the headers of ${library}: run scripts/setup windows")
  endif()
endforeach()

add_library(sb_host_headers INTERFACE)
# SYSTEM: their warnings are the libraries', not ours.
target_include_directories(sb_host_headers SYSTEM INTERFACE ${SB_HOST_HEADERS})
add_library(CLI11::CLI11 ALIAS sb_host_headers)
add_library(nlohmann_json::nlohmann_json ALIAS sb_host_headers)
add_library(Boost::headers ALIAS sb_host_headers)

# Unicode Win32 calls throughout, no min/max macros, Windows 10 and later.
add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00)
# One .exe with no DLL beside it: the C++ runtime and winpthread linked in.
add_link_options(-static -static-libgcc -static-libstdc++)

# The tests run under Wine, in a prefix of this build's own, through a
# wrapper that CMake uses as the cross-compiling emulator.
find_program(SB_WINE_EXECUTABLE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(SB_WINE_EXECUTABLE)
  set(SB_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  foreach(script wine-run wine-test-run)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/${script}.in ${CMAKE_BINARY_DIR}/${script}
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE @ONLY)
  endforeach()
  # The test programs run through wine-test-run, which starts again, once, a
  # program that Wine failed to start (and says so).
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-test-run)
endif()
