# Runs meandiff-batch on the example table and compares its output and exit status with the ones
# the README shows.
execute_process(COMMAND ${BATCH} examples/papers.csv WORKING_DIRECTORY ${SOURCE}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
file(READ ${SOURCE}/examples/papers.expected.csv expected)
if(NOT out STREQUAL expected)
    message(FATAL_ERROR "output differs from examples/papers.expected.csv:\n${out}")
endif()
set(expected_err "meandiff-batch: examples/papers.csv: line 5: floating-point division by zero
meandiff-batch: 4 rows, 3 done, 1 with errors\n")
if(NOT status EQUAL 1 OR NOT err STREQUAL expected_err)
    message(FATAL_ERROR "status ${status}, standard error: ${err}")
endif()
file(READ ${SOURCE}/README.md readme)
string(FIND "${readme}" "${expected}${expected_err}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "README.md does not show the example's output as it is")
endif()
