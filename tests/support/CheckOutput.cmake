# Runs COMMAND and checks its output: every line of PATTERNS_FILE is a regular
# expression that must match somewhere, every line of FORBIDDEN_FILE one that
# must not. Line breaks and tabs are matched as single spaces, so a pattern can
# span lines. Fails with the output when a check fails.
execute_process(COMMAND ${COMMAND}
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)

if(NOT result EQUAL 0)
    message(FATAL_ERROR "'${COMMAND}' failed (${result}):\n${output}\n${errors}")
endif()

string(REGEX REPLACE "[\r\n\t ]+" " " flattened "${output}")
set(failures "")

foreach(kind PATTERNS FORBIDDEN)
    if(NOT DEFINED ${kind}_FILE)
        continue()
    endif()

    file(STRINGS "${${kind}_FILE}" patterns)

    foreach(pattern IN LISTS patterns)
        if(pattern STREQUAL "" OR pattern MATCHES "^#")
            continue()
        endif()

        string(REGEX MATCH "${pattern}" found "${flattened}")

        if(kind STREQUAL "PATTERNS" AND NOT found)
            string(APPEND failures "  missing: ${pattern}\n")
        elseif(kind STREQUAL "FORBIDDEN" AND found)
            string(APPEND failures "  present: ${pattern} (\"${found}\")\n")
        endif()
    endforeach()
endforeach()

if(failures)
    message(FATAL_ERROR "Output of '${COMMAND}' fails its checks:\n${failures}\nOutput:\n${output}\n${errors}")
endif()

message(STATUS "All checks passed")
