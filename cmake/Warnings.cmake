# Warnings for our own targets; third-party headers come in as SYSTEM.
function(quirvan_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
                                           -Wnon-virtual-dtor -Wold-style-cast
                                           -Wcast-align -Wunused -Woverloaded-virtual
                                           -Wnull-dereference -Wformat=2)
  if(QUIRVAN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
