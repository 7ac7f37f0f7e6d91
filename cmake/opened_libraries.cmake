# Libraries tarn opens while it runs (libcurl, libcrypto, libarchive; see
# src/base/shared_library.hpp) are no NEEDED entries of the program, so
# dpkg-shlibdeps cannot find them. Their packages go into the Debian
# package's Depends by name, found the way dpkg-shlibdeps finds a package:
# the one that owns the library file (libcurl4 on Debian 12, libcurl4t64
# later).
#
# tarn_opened_packages(OUT LIBRARY[=MINIMUM-VERSION]...): LIBRARY is the
# library file that would be linked (libcurl.so); OUT gets "pkg (>= MIN), ...".
function(tarn_opened_packages out)
  find_program(TARN_DPKG_QUERY dpkg-query)
  set(_depends)
  if(TARN_DPKG_QUERY)
    foreach(item IN LISTS ARGN)
      string(REPLACE "=" ";" _parts "${item}")
      list(GET _parts 0 _lib)
      file(REAL_PATH "${_lib}" _file)
      execute_process(COMMAND ${TARN_DPKG_QUERY} -S "${_file}"
        OUTPUT_VARIABLE _owner ERROR_QUIET RESULT_VARIABLE _rc OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(NOT _rc EQUAL 0 OR _owner STREQUAL "")
        message(WARNING "no package owns ${_file}: the Debian package will not depend on it")
        continue()
      endif()
      # "libcurl4:amd64: /usr/lib/.../libcurl.so.4.8.0"
      string(REGEX REPLACE "[:,].*" "" _package "${_owner}")
      list(LENGTH _parts _n)
      if(_n GREATER 1)
        list(GET _parts 1 _min)
        string(APPEND _package " (>= ${_min})")
      endif()
      list(APPEND _depends "${_package}")
    endforeach()
  endif()
  list(JOIN _depends ", " _joined)
  set(${out} "${_joined}" PARENT_SCOPE)
endfunction()
