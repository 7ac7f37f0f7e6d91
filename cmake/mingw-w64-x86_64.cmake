# Cross-builds for 64-bit Windows with Debian's mingw-w64 compilers.
# The -posix variants: GCC's win32 thread model has no std::thread, std::mutex
# or std::condition_variable.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(TARN_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${TARN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TARN_MINGW_TRIPLE}-windres)

# Libraries and headers come from the mingw sysroot and the dependency prefix
# (CMAKE_PREFIX_PATH) only, never from the build machine; programs are the
# build machine's.
# TARN_WINDOWS_DEPS names the prefix the cross-built libraries live in.
set(CMAKE_FIND_ROOT_PATH /usr/${TARN_MINGW_TRIPLE})
if(DEFINED ENV{TARN_WINDOWS_DEPS} AND NOT TARN_WINDOWS_DEPS)
  set(TARN_WINDOWS_DEPS $ENV{TARN_WINDOWS_DEPS})
endif()
if(TARN_WINDOWS_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${TARN_WINDOWS_DEPS})
  list(APPEND CMAKE_PREFIX_PATH ${TARN_WINDOWS_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under wine when it is installed.
find_program(TARN_WINE NAMES wine NO_CMAKE_FIND_ROOT_PATH)
if(TARN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TARN_WINE})
endif()
