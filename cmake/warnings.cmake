# Warnings for the project's own targets only; errors when TARN_WERROR is on (CI).
# The common set is understood by g++ and clang++ alike; each compiler adds its own.
function(tarn_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough -Wmisleading-indentation)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wduplicated-cond -Wlogical-op
      # At -O2, g++ 12 reports false -Wrestrict overlaps inside std::string (GCC bug 105329).
      -Wno-restrict)
  endif()
  if(TARN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
