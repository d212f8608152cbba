# Run at install time (install(SCRIPT)), after QUIRVAN_DATA_DIR and the two
# programs' paths are set: updates the MIME database and the desktop entries'
# cache of the prefix, unless the install goes to a DESTDIR (a package).
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
foreach(step "MIME_DATABASE;mime" "DESKTOP_DATABASE;applications")
  list(GET step 0 tool)
  list(GET step 1 folder)
  set(program "${QUIRVAN_UPDATE_${tool}}")
  if(program AND IS_DIRECTORY "${QUIRVAN_DATA_DIR}/${folder}")
    message(STATUS "Updating: ${QUIRVAN_DATA_DIR}/${folder}")
    execute_process(COMMAND "${program}" "${QUIRVAN_DATA_DIR}/${folder}" RESULT_VARIABLE failed
                    OUTPUT_QUIET)
    if(failed)
      message(WARNING "${program} ${QUIRVAN_DATA_DIR}/${folder} failed; run it yourself")
    endif()
  endif()
endforeach()
