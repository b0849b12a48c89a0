# cmake -DCHMCMD=... -DSOURCE=dir -DWORK=dir -DOUTPUT=file -P BuildChm.cmake
# Compiles the manual in a scratch copy (chmcmd writes beside the project) and fails on any
# warning or error of the compiler: a missing page, a broken link or an undefined anchor.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(GLOB sources ${SOURCE}/*)
file(COPY ${sources} DESTINATION ${WORK})
execute_process(COMMAND ${CHMCMD} tk880.hhp
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR output MATCHES "(Error|Warning):" OR NOT EXISTS ${WORK}/tk880.chm)
  message(FATAL_ERROR "chmcmd failed on the manual:\n${output}")
endif()
file(COPY_FILE ${WORK}/tk880.chm ${OUTPUT})
