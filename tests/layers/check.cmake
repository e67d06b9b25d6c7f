# Builds one probe of tests/layers and checks what the compiler said: an upward probe must fail
# because the header it names is not found (a probe that fails for any other reason proves nothing),
# and a downward one must build.
#   cmake -DBUILD_DIR=... -DPROBE=target -DHEADER=engine/stats/prob.h -DEXPECT=refused|built -P check.cmake
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${PROBE}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REPLACE "." "\\." header ${HEADER})
if(EXPECT STREQUAL "built")
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${PROBE} should build, but:\n${output}")
    endif()
    message(STATUS "${PROBE}: built")
    return()
endif()
if(status EQUAL 0)
    message(FATAL_ERROR "${PROBE} built: ${HEADER} is visible where it must not be")
endif()
# GCC: "fatal error: engine/stats/prob.h: No such file or directory"; clang: "'...' file not found".
if(NOT output MATCHES "${header}: No such file or directory" AND NOT output MATCHES "'${header}' file not found")
    message(FATAL_ERROR "${PROBE} failed, but not for want of ${HEADER}:\n${output}")
endif()
string(REGEX MATCH "[^\n]*${header}[^\n]*" refusal "${output}")
message(STATUS "${PROBE}: ${refusal}")
