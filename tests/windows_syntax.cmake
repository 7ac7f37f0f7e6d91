# Compiles every src/**/*_windows.cpp with the MinGW compiler, syntax only,
# and fails naming each file that does not compile.
#
#   cmake -DCXX=<mingw g++> -DSOURCE_DIR=<repository> -P windows_syntax.cmake
#
# The files are globbed when the test runs, so a new Windows file is checked
# without re-running cmake.

if(NOT CXX OR NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DCXX=<compiler> -DSOURCE_DIR=<dir> -P windows_syntax.cmake")
endif()

# Files that need Windows builds of third-party libraries (libcurl, simdjson,
# libarchive, ...), which MinGW here lacks. One line each: path relative to
# the repository, then the reason in a comment.
set(_excluded
  src/update/libarchive_windows.cpp  # libarchive's headers come with scripts/windows-deps.sh
)

file(GLOB_RECURSE _files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/*_windows.cpp)
list(SORT _files)
if(_excluded)
  list(REMOVE_ITEM _files ${_excluded})
endif()
if(NOT _files)
  message(FATAL_ERROR "no src/**/*_windows.cpp files found under ${SOURCE_DIR}")
endif()

set(_failed "")
foreach(_file IN LISTS _files)
  execute_process(
    COMMAND ${CXX} -std=c++2b -fsyntax-only -Wall -Wextra -Wconversion -Werror
            -I ${SOURCE_DIR}/src ${SOURCE_DIR}/${_file}
    RESULT_VARIABLE _rc
    OUTPUT_VARIABLE _out
    ERROR_VARIABLE _out)
  if(_rc EQUAL 0)
    message(STATUS "ok      ${_file}")
  else()
    message(STATUS "FAILED  ${_file}\n${_out}")
    list(APPEND _failed ${_file})
  endif()
endforeach()

if(_failed)
  list(JOIN _failed "\n  " _list)
  message(FATAL_ERROR "Windows files that do not compile:\n  ${_list}")
endif()
