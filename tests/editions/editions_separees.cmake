# A file compiled for one edition links against that edition's count data
# and not against the other's. Run with -P; arguments:
#   CXX, SOURCE (the source tree), WORK (a scratch directory),
#   GRILLE, CERCLES, TEXTE (the static libraries).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

foreach(edition grille cercles)
  set(definitions "")
  if(edition STREQUAL cercles)
    set(definitions -DVORANDE_CERCLES)
  endif()
  execute_process(COMMAND ${CXX} -std=c++20 ${definitions} -I${SOURCE} -c ${SOURCE}/tests/editions/melange.cpp
                          -o ${WORK}/melange_${edition}.o
                  RESULT_VARIABLE statut ERROR_VARIABLE sortie)
  if(NOT statut EQUAL 0)
    message(FATAL_ERROR "the ${edition} caller does not compile:\n${sortie}")
  endif()
endforeach()

function(lie objet bibliotheque programme)
  execute_process(COMMAND ${CXX} ${WORK}/melange_${objet}.o ${bibliotheque} ${TEXTE} -o ${WORK}/${programme}
                  RESULT_VARIABLE statut OUTPUT_VARIABLE sortie ERROR_VARIABLE sortie)
  set(statut ${statut} PARENT_SCOPE)
  set(sortie "${sortie}" PARENT_SCOPE)
endfunction()

# Each edition with its own data: links, and runs.
foreach(edition grille cercles)
  string(TOUPPER ${edition} bibliotheque)
  lie(${edition} ${${bibliotheque}} melange_${edition})
  if(NOT statut EQUAL 0)
    message(FATAL_ERROR "the ${edition} caller does not link against its own edition:\n${sortie}")
  endif()
  execute_process(COMMAND ${WORK}/melange_${edition} RESULT_VARIABLE statut)
  if(NOT statut EQUAL 0)
    message(FATAL_ERROR "the ${edition} caller fails against its own edition (status ${statut})")
  endif()
endforeach()

# Each edition with the other's data: the link fails on the caller's
# edition's names.
foreach(paire "grille;CERCLES" "cercles;GRILLE")
  list(GET paire 0 edition)
  list(GET paire 1 autre)
  lie(${edition} ${${autre}} melange_mixte)
  if(statut EQUAL 0)
    message(FATAL_ERROR "the ${edition} caller links against the other edition's data")
  endif()
  if(NOT sortie MATCHES "edition_${edition}")
    message(FATAL_ERROR "the mixed link fails, but not on the edition's names:\n${sortie}")
  endif()
  message(STATUS "${edition} caller with the other edition's data: refused by the linker")
endforeach()
