# Cross-compiling the 64-bit Windows program from Debian with mingw-w64, the
# POSIX-threads variant (std::thread and std::mutex need it).
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SB_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SB_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SB_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${SB_MINGW_TRIPLE}-windres)

# Libraries and packages come from the target's root only; programs (the
# generators, Wine) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${SB_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
