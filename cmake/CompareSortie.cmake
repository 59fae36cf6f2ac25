# cmake -DCOMMANDE="<program>|<arguments...>" -DATTENDU=<file> -P CompareSortie.cmake
# Runs the command and compares its whole standard output with the file, so that any line that
# changes, appears or goes fails; a failing exit code fails too.
string(REPLACE "|" ";" tabCommande "${COMMANDE}")
execute_process(COMMAND ${tabCommande} OUTPUT_VARIABLE sSortie RESULT_VARIABLE nCode)
file(READ "${ATTENDU}" sAttendu)
if(NOT nCode EQUAL 0)
    message(FATAL_ERROR "exit code ${nCode}; output:\n${sSortie}")
endif()
if(NOT sSortie STREQUAL sAttendu)
    message(FATAL_ERROR "output differs from ${ATTENDU}\n--- expected\n${sAttendu}--- got\n${sSortie}")
endif()
