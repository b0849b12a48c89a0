# cmake -DCHMCMD=... -DSOURCE=dir -DWORK=dir -DOUTPUT=file -P BuildChm.cmake
# Compiles the manual in a scratch copy (chmcmd writes beside the project) and fails on any
# warning or error of the compiler: a missing page, a broken link or an undefined anchor.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(GLOB sources ${SOURCE}/*)
file(COPY ${sources} DESTINATION ${WORK})

# Viewers read the contents, the index and the title in the code page of the help file's language
# (0x804, GBK); the pages say their own encoding.
find_program(ICONV iconv REQUIRED)
foreach(name tk880.hhc tk880.hhk tk880.hhp)
  file(READ ${WORK}/${name} text)
  string(REPLACE "charset=utf-8" "charset=gb2312" text "${text}")
  file(WRITE ${WORK}/${name}.utf8 "${text}")
  execute_process(COMMAND ${ICONV} -f UTF-8 -t GBK ${WORK}/${name}.utf8
    OUTPUT_FILE ${WORK}/${name}
    RESULT_VARIABLE converted
    ERROR_VARIABLE problem)
  if(NOT converted EQUAL 0)
    message(FATAL_ERROR "${name} has text that GBK cannot hold: ${problem}")
  endif()
  file(REMOVE ${WORK}/${name}.utf8)
endforeach()
execute_process(COMMAND ${CHMCMD} tk880.hhp
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR output MATCHES "(Error|Warning):" OR NOT EXISTS ${WORK}/tk880.chm)
  message(FATAL_ERROR "chmcmd failed on the manual:\n${output}")
endif()
file(COPY_FILE ${WORK}/tk880.chm ${OUTPUT})
