# cmake -DCOMMANDE="<program>|<arguments...>" -DATTENDU=<file> [-DCODE=<n>] [-DERREUR=<regex>]
#       -P CompareSortie.cmake
# Runs the command and compares its whole standard output with the file, so that any line that
# changes, appears or goes fails; an exit code other than CODE (default 0) fails too, and so does
# a standard error that does not match ERREUR when it is given.
string(REPLACE "|" ";" tabCommande "${COMMANDE}")
execute_process(COMMAND ${tabCommande} OUTPUT_VARIABLE sSortie ERROR_VARIABLE sErreur
    RESULT_VARIABLE nCode)
file(READ "${ATTENDU}" sAttendu)
if(NOT DEFINED CODE)
    set(CODE 0)
endif()
# The standard error stays in the test's log, as when it was not captured.
message("${sErreur}")
if(NOT nCode STREQUAL "${CODE}")
    message(FATAL_ERROR "exit code ${nCode}, ${CODE} expected; output:\n${sSortie}")
endif()
if(NOT sSortie STREQUAL sAttendu)
    message(FATAL_ERROR "output differs from ${ATTENDU}\n--- expected\n${sAttendu}--- got\n${sSortie}")
endif()
if(DEFINED ERREUR AND NOT sErreur MATCHES "${ERREUR}")
    message(FATAL_ERROR "standard error does not match ${ERREUR}")
endif()
