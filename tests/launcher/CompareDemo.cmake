# Runs the demo and compares its whole output and its exit code.
execute_process(COMMAND bash ${DEMO} ${BIN} OUTPUT_VARIABLE sortie ERROR_VARIABLE erreurs
                RESULT_VARIABLE code)
file(READ ${ATTENDU} attendu)
if(NOT code EQUAL 0)
    message(FATAL_ERROR "the demo ended with ${code}: ${erreurs}")
endif()
if(NOT sortie STREQUAL attendu)
    message(FATAL_ERROR "the demo's output differs:\n${sortie}")
endif()
