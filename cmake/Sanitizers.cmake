# Test programs and libraries built with AddressSanitizer and UBSan, so that a
# read or store past a buffer fails the test.
function(quirvan_sanitized target)
  target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all)
  target_link_options(${target} PRIVATE -fsanitize=address,undefined)
endfunction()

# A library built so, whose users are compiled and linked the same way. GCC's
# flow analysis misreads the sanitizers' instrumentation of inlined library
# code (std::regex, std::function) as reads of uninitialised values.
function(quirvan_sanitized_library target)
  target_compile_options(${target} PUBLIC -fsanitize=address,undefined -fno-sanitize-recover=all
                                          $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
  target_link_options(${target} PUBLIC -fsanitize=address,undefined)
endfunction()

# The whole tree under ASan and UBSan (LeakSanitizer comes with ASan), for the
# sanitized run of the suite in CI. Any report ends the program.
option(QUIRVAN_SANITIZE "Build everything with AddressSanitizer and UBSan" OFF)
# libFuzzer targets in fuzz/; needs clang. Instruments every library for coverage.
option(QUIRVAN_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(QUIRVAN_SANITIZE OR QUIRVAN_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(QUIRVAN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QUIRVAN_FUZZ needs clang: -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
