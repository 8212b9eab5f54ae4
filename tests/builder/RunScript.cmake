# Runs SCRIPT in the shell SHELL from WORKDIR, with the test package's path TESTPKG in the
# environment. The script must succeed; each line "+ text" of the file EXPECT must occur in its
# output (standard output, then standard error), and no line "- text".
set(ENV{TESTPKG} ${TESTPKG})
execute_process(COMMAND ${SHELL} ${SCRIPT} WORKING_DIRECTORY ${WORKDIR} INPUT_FILE /dev/null
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 50)
message("${output}${errors}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${SCRIPT} ended with status ${status}")
endif()
if(EXISTS ${EXPECT})
  file(STRINGS ${EXPECT} rules)
  foreach(rule IN LISTS rules)
    string(SUBSTRING "${rule}" 0 2 sign)
    string(SUBSTRING "${rule}" 2 -1 text)
    string(FIND "${output}${errors}" "${text}" at)
    if(sign STREQUAL "+ " AND at EQUAL -1)
      message(FATAL_ERROR "missing from the output: ${text}")
    elseif(sign STREQUAL "- " AND NOT at EQUAL -1)
      message(FATAL_ERROR "unexpected in the output: ${text}")
    endif()
  endforeach()
endif()
