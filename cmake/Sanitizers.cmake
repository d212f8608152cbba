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
