# Run by po/CMakeLists.txt (cmake -P): the template of one catalogue from the
# sources, and then
#   MODE=update  each language's .po brought up to date with it, for translating;
#   MODE=check   each language's .po held to it: every message translated, none
#                fuzzy, none the sources lost, and msgfmt --check content.
# Given: MODE, DOMAIN, VERSION, SOURCE_DIR, FILES (a file of source paths from
# SOURCE_DIR), PO_DIR, WORK_DIR, COMPENDIA (other catalogues' .po files, whose
# translations a new message of the same words takes), and the tools XGETTEXT,
# MSGMERGE, MSGATTRIB, MSGCMP, MSGFMT.

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${status}): ${command}")
  endif()
endfunction()

# The template with the date `po` has: the template's own would change every
# catalogue at each update.
function(dated_template po out)
  file(READ "${template}" pot)
  file(STRINGS "${po}" dated REGEX "^\"POT-Creation-Date: ")
  if(dated)
    string(REPLACE "\\" "\\\\" dated "${dated}")  # a replacement's backslashes escape
    string(REGEX REPLACE "\"POT-Creation-Date: [^\"]*\"" "${dated}" pot "${pot}")
  endif()
  file(WRITE "${out}" "${pot}")
endfunction()

file(MAKE_DIRECTORY "${WORK_DIR}")
set(template "${WORK_DIR}/${DOMAIN}.pot")
# File names without line numbers, and no wrapping: an edit elsewhere in a
# source file leaves the catalogue as it is.
set(layout --add-location=file --no-wrap)
run("${XGETTEXT}" --language=C++ --from-code=UTF-8 --keyword=_ --keyword=N_ --keyword=P_:1,2
    --add-comments=TRANSLATORS: --package-name=${DOMAIN} --package-version=${VERSION}
    ${layout} --files-from=${FILES} --output=${template})

file(GLOB catalogues "${PO_DIR}/*.po")
if(NOT catalogues)
  message(FATAL_ERROR "no catalogue in ${PO_DIR}")
endif()

if(MODE STREQUAL "update")
  set(compendia)
  foreach(other ${COMPENDIA})
    list(APPEND compendia "--compendium=${other}")
  endforeach()
  foreach(po ${catalogues})
    dated_template("${po}" "${WORK_DIR}/${DOMAIN}.dated.pot")
    run("${MSGMERGE}" --quiet --update --backup=none ${layout} ${compendia} "${po}"
        "${WORK_DIR}/${DOMAIN}.dated.pot")
    # What the sources no longer say goes: the check refuses it.
    run("${MSGATTRIB}" --no-obsolete ${layout} --output-file=${po} "${po}")
    execute_process(COMMAND "${MSGFMT}" --statistics --output-file=/dev/null "${po}"
                    ERROR_VARIABLE statistics)
    string(STRIP "${statistics}" statistics)
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${po}")
    message(STATUS "${name}: ${statistics}")
  endforeach()
elseif(MODE STREQUAL "check")
  foreach(po ${catalogues})
    # The catalogue as an update would leave it, wherever the messages now stand.
    dated_template("${po}" "${WORK_DIR}/${DOMAIN}.dated.pot")
    set(merged "${WORK_DIR}/merged.po")
    set(current "${WORK_DIR}/current.po")
    run("${MSGMERGE}" --quiet --no-fuzzy-matching --no-location --no-wrap
        --output-file=${merged} "${po}" "${WORK_DIR}/${DOMAIN}.dated.pot")
    run("${MSGATTRIB}" --no-obsolete --no-location --no-wrap --output-file=${merged} "${merged}")
    run("${MSGATTRIB}" --no-location --no-wrap --output-file=${current} "${po}")
    file(READ "${merged}" after_update)
    file(READ "${current}" as_it_is)
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${po}")
    set(hint "; update it with: cmake --build BUILD --target po-update (see HACKING.md)")
    # Every message of the sources, translated and reviewed (not fuzzy).
    execute_process(COMMAND "${MSGCMP}" "${po}" "${template}" RESULT_VARIABLE missing)
    # Nothing the sources no longer say.
    execute_process(COMMAND "${MSGCMP}" --use-untranslated "${template}" "${po}"
                    RESULT_VARIABLE stale OUTPUT_QUIET ERROR_QUIET)
    file(STRINGS "${po}" obsolete REGEX "^#~")
    file(STRINGS "${po}" fuzzy REGEX "^#,.*fuzzy")
    execute_process(COMMAND "${MSGFMT}" --check --output-file=/dev/null "${po}"
                    RESULT_VARIABLE checked)
    if(NOT missing EQUAL 0)
      message(SEND_ERROR "${name}: messages of the sources are missing, untranslated or fuzzy${hint}")
    endif()
    if(NOT stale EQUAL 0)
      execute_process(COMMAND "${MSGCMP}" --use-untranslated "${template}" "${po}")
      message(SEND_ERROR "${name}: holds messages the sources no longer say${hint}")
    endif()
    if(obsolete OR fuzzy)
      message(SEND_ERROR "${name}: holds obsolete or fuzzy entries${hint}")
    endif()
    if(NOT checked EQUAL 0)
      message(SEND_ERROR "${name}: msgfmt --check fails")
    endif()
    if(NOT after_update STREQUAL as_it_is)
      message(SEND_ERROR "${name}: is out of date with the sources${hint}")
    endif()
  endforeach()
else()
  message(FATAL_ERROR "MODE must be update or check")
endif()
