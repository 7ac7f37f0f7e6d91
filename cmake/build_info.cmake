# Fills the build-time values: version, commit and date.
if(NOT DEFINED TARN_COMMIT OR TARN_COMMIT STREQUAL "")
  execute_process(COMMAND git rev-parse HEAD
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE TARN_COMMIT OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE _git_rc ERROR_QUIET)
  if(NOT _git_rc EQUAL 0 OR TARN_COMMIT STREQUAL "")
    set(TARN_COMMIT "unknown")
  endif()
endif()
if(NOT DEFINED TARN_DATE OR TARN_DATE STREQUAL "")
  # string(TIMESTAMP) honours SOURCE_DATE_EPOCH by itself.
  string(TIMESTAMP TARN_DATE "%Y-%m-%dT%H:%M:%SZ" UTC)
endif()
configure_file(${CMAKE_SOURCE_DIR}/src/tarn/build_info.cpp.in
  ${CMAKE_BINARY_DIR}/generated/build_info.cpp @ONLY)
