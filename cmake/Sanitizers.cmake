# Test programs that build system sources in again with AddressSanitizer and
# UBSan, so that a read or store past a buffer fails the test.
function(quirvan_sanitized target)
  target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all)
  target_link_options(${target} PRIVATE -fsanitize=address,undefined)
endfunction()
