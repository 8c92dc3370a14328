# Runs PROGRAM for three sessions over a fresh config folder under WORK; the third must find what
# the first left, although the second did not open it.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
foreach(session 1 2 3)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${WORK} ${PROGRAM} ${session}
    OUTPUT_VARIABLE actual RESULT_VARIABLE result WORKING_DIRECTORY ${WORK})
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} session ${session} failed: ${result}")
  endif()
endforeach()
set(expected "to: ann@example.org\nfilter: Ann\n")
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "The third session shows:\n${actual}\nexpected:\n${expected}")
endif()
file(REMOVE_RECURSE ${WORK})
