# Run at install time (install(SCRIPT)), after QUIRVAN_PROGRAM, QUIRVAN_ENTRY_TEMPLATE,
# QUIRVAN_ENTRY and QUIRVAN_APPLICATIONS_DIR are set: writes the desktop entry
# for this prefix and installs it.
#
# Exec is a command line, not a path: a prefix with a space or a '%' would run
# another program or name a field code. Quoted as the desktop entry format
# asks, any prefix starts the installed program.
set(exec "${QUIRVAN_PROGRAM}")
string(REPLACE "%" "%%" exec "${exec}")
if(exec MATCHES "[] \t\n\"'\\\\><~|&;$*?#()`[]")
  # Inside the quotes: ", `, $ and \ take a backslash...
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${exec}")
  # ...and every backslash of the value is doubled again as a string escape.
  string(REPLACE "\\" "\\\\" exec "\"${exec}\"")
endif()
set(QUIRVAN_EXEC "${exec}")
configure_file("${QUIRVAN_ENTRY_TEMPLATE}" "${QUIRVAN_ENTRY}" @ONLY)
file(INSTALL DESTINATION "${QUIRVAN_APPLICATIONS_DIR}" TYPE FILE FILES "${QUIRVAN_ENTRY}")
