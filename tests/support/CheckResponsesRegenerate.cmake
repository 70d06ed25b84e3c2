# Runs the response generator into a scratch folder and requires the very
# bytes that are committed: the generator is deterministic and the committed
# files are its output.
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${GENERATOR}" --out "${OUT}" RESULT_VARIABLE result)

if(NOT result EQUAL 0)
    message(FATAL_ERROR "the generator failed: ${result}")
endif()

file(GLOB committed RELATIVE "${COMMITTED}" "${COMMITTED}/*.wav")
file(GLOB regenerated RELATIVE "${OUT}" "${OUT}/*.wav")
list(SORT committed)
list(SORT regenerated)

if(NOT committed STREQUAL regenerated)
    message(FATAL_ERROR "committed files (${committed}) differ from generated ones (${regenerated})")
endif()

foreach(name IN LISTS committed)
    file(SHA256 "${COMMITTED}/${name}" expected)
    file(SHA256 "${OUT}/${name}" actual)

    if(NOT expected STREQUAL actual)
        message(FATAL_ERROR "${name}: the committed file is not what the generator makes")
    endif()
endforeach()
