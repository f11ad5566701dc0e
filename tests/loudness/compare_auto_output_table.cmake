# Measures Auto Output's table again and requires it to equal the one checked in.
execute_process(COMMAND ${DEMO_MATERIAL} ${OUTPUT}.demo.wav RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "velvetron-demo-material failed: ${status}")
endif()
execute_process(COMMAND ${TOOL} ${OUTPUT}.demo.wav ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "velvetron-measure-auto-output failed: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${EXPECTED} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "the measured table ${OUTPUT} differs from ${EXPECTED}: measure it again "
                      "(velvetron-measure-auto-output DEMO.wav ${EXPECTED}) if the chain's level changed on purpose")
endif()
