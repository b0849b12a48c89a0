# Writes a manual page from a program's own --help, so the page says what the program says.
#   cmake -DPROGRAM=... -DPAGE=tk880-sim -DSUMMARY="..." -DVERSION=... -DOUTPUT=...
#         "-DRUNS=--help|--serial --help" "-DTITLES=Ethernet gateway|Serial gateway" -P HelpToMan.cmake
# Each run's text goes into its own section, kept as the program lays it out.

function(roff_text in out_var)
  string(REPLACE "\\" "\\e" t "${in}")
  string(REPLACE "-" "\\-" t "${t}")
  # A dot or quote at a line's start would be read as a request.
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" t "${t}")
  set(${out_var} "${t}" PARENT_SCOPE)
endfunction()

string(TOUPPER "${PAGE}" upper)
roff_text("${upper}" upper)
roff_text("${PAGE}" name)
roff_text("${SUMMARY}" summary)
set(page ".TH ${upper} 1 \"\" \"${PAGE} ${VERSION}\" \"User Commands\"\n.SH NAME\n${name} \\- ${summary}\n")
if(DESCRIPTION)
  roff_text("${DESCRIPTION}" description)
  string(APPEND page ".SH DESCRIPTION\n${description}\n")
endif()

string(REPLACE "|" ";" RUNS "${RUNS}")
string(REPLACE "|" ";" TITLES "${TITLES}")
list(LENGTH RUNS count)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  list(GET RUNS ${i} run)
  list(GET TITLES ${i} title)
  separate_arguments(args UNIX_COMMAND "${run}")
  execute_process(COMMAND ${PROGRAM} ${args} OUTPUT_VARIABLE help RESULT_VARIABLE rc
                  ERROR_VARIABLE err TIMEOUT 30)
  if(NOT rc EQUAL 0 OR help STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} ${run} failed (${rc}): ${err}")
  endif()
  string(TOUPPER "${title}" title)
  roff_text("${help}" help)
  string(APPEND page ".SH ${title}\n.nf\n${help}.fi\n")
endforeach()
if(SEE_ALSO)
  roff_text("${SEE_ALSO}" see)
  string(APPEND page ".SH SEE ALSO\n${see}\n")
endif()
file(WRITE "${OUTPUT}" "${page}")
