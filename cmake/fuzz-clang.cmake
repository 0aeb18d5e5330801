# Toolchain of the fuzz preset: the newest clang 16 or later on this machine that links a
# libFuzzer target (clang-16 on Debian 12, clang-19 on Debian 13), so that one preset serves each
# release with whichever clang it offers. -DCMAKE_CXX_COMPILER=… names another one.
if(NOT CMAKE_CXX_COMPILER)
  set(probe_dir ${CMAKE_BINARY_DIR}/CMakeFiles/fuzz-clang)
  file(MAKE_DIRECTORY ${probe_dir})
  file(WRITE ${probe_dir}/probe.cpp
    "#include <cstddef>\n#include <cstdint>\n"
    "extern \"C\" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }\n")
  foreach(version RANGE 40 16 -1)
    find_program(candidate clang++-${version} NO_CACHE)
    if(NOT candidate)
      continue()
    endif()
    execute_process(COMMAND ${candidate} -fsanitize=fuzzer ${probe_dir}/probe.cpp
                            -o ${probe_dir}/probe
                    RESULT_VARIABLE linked OUTPUT_QUIET ERROR_QUIET)
    if(linked EQUAL 0)
      find_program(c_candidate clang-${version} NO_CACHE REQUIRED)
      set(CMAKE_CXX_COMPILER ${candidate} CACHE FILEPATH "The fuzzers' C++ compiler")
      set(CMAKE_C_COMPILER ${c_candidate} CACHE FILEPATH "The fuzzers' C compiler")
      break()
    endif()
    unset(candidate)
  endforeach()
  if(NOT CMAKE_CXX_COMPILER)
    message(FATAL_ERROR "no clang 16 or later with libFuzzer here (scripts/setup.sh installs one)")
  endif()
endif()
