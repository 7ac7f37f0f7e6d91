# Which C++ standard library the compiler uses decides which of Debian's
# prebuilt C++ libraries can be linked. They are built against libstdc++, so a
# libc++ build (clang, as on macOS) takes instead:
#  - fmt as header-only;
#  - GoogleTest and GoogleMock built here from the sources in /usr/src/googletest;
#  - simdjson as packaged: its binary interface passes no standard-library type
#    whose layout differs between the two (only std::unique_ptr, one pointer in both);
#  - no cpp-httplib or Google Benchmark, whose interfaces pass std::string and
#    std::function: the simulated server, the integration tests and the
#    benchmarks are left to the libstdc++ build.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles([=[
#include <version>
#ifndef _LIBCPP_VERSION
#error not libc++
#endif
int main() {}
]=] TARN_LIBCXX)

if(TARN_LIBCXX)
  set(TARN_FMT fmt::fmt-header-only)
  set(TARN_HAVE_CXX_PREBUILTS OFF)
  if(TARN_BUILD_SIM OR TARN_BUILD_BENCH)
    message(STATUS "libc++ build: komari-sim, integration tests and benchmarks are left out "
                   "(Debian's cpp-httplib and Google Benchmark are built against libstdc++)")
  endif()
  set(TARN_BUILD_SIM OFF)
  set(TARN_BUILD_BENCH OFF)
else()
  set(TARN_FMT fmt::fmt)
  set(TARN_HAVE_CXX_PREBUILTS ON)
endif()

# GoogleTest for the tests: the installed library, or for libc++ one built from
# Debian's googletest sources (never downloaded).
function(tarn_find_gtest)
  if(TARN_HAVE_CXX_PREBUILTS)
    find_package(GTest REQUIRED)
    return()
  endif()
  set(TARN_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for a libc++ build")
  if(NOT EXISTS ${TARN_GTEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "no GoogleTest sources in ${TARN_GTEST_SOURCE_DIR} (Debian package googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  # SYSTEM: the project's warnings-as-errors do not apply to GoogleTest's headers.
  add_subdirectory(${TARN_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endfunction()
