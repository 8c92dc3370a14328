# Runs PROGRAM with a fresh config folder under WORK and compares what it prints with the block
# after "<!-- output: panel -->" in GUIDE.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${WORK} ${PROGRAM}
  OUTPUT_VARIABLE actual RESULT_VARIABLE result WORKING_DIRECTORY ${WORK})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed: ${result}")
endif()
file(READ ${GUIDE} text)
string(REGEX MATCH "<!-- output: panel -->\n```ini\n[^`]*```" block "${text}")
string(REGEX REPLACE "^[^\n]*\n```ini\n(.*)```$" "\\1" expected "${block}")
if(NOT actual STREQUAL expected)
  file(WRITE ${WORK}/actual.ini "${actual}")
  message(FATAL_ERROR "The guide's state file differs from what the program writes "
    "(${WORK}/actual.ini):\n${actual}")
endif()
file(REMOVE_RECURSE ${WORK})
