# Count table, tally and count file, once per edition: the same tests
# against each build of the count data library.
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/tmp)
foreach(edition grille cercles)
  add_executable(tests_donnees_${edition} donnees_test.cpp fichier_test.cpp secours_test.cpp fichier_concurrence_test.cpp
                                         ecriture_piegee.cpp)
  target_link_libraries(tests_donnees_${edition} PRIVATE donnees_${edition} GTest::gtest_main)
  target_compile_definitions(tests_donnees_${edition} PRIVATE VORANDE_TMP_TESTS="${CMAKE_CURRENT_BINARY_DIR}/tmp")
  gtest_discover_tests(tests_donnees_${edition} TEST_PREFIX ${edition}.)
endforeach()

# The reader under libFuzzer (clang); longer when CI is set.
# The fuzz build has sanitizers of its own, and the link check builds
# plain callers: both run once, in the plain build.
if(NOT VORANDE_SANITIZE)
  vorande_test_isole(fuzz_lecture_disc OUTILS clang++ DELAI 600
                     COMMANDE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/lance_fuzz.sh ${PROJECT_SOURCE_DIR}
                              ${CMAKE_CURRENT_BINARY_DIR}/fuzz)

  # The two editions' data cannot be mixed in one program.
  add_test(NAME editions_separees
           COMMAND ${CMAKE_COMMAND} -DCXX=${CMAKE_CXX_COMPILER} -DSOURCE=${PROJECT_SOURCE_DIR}
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/editions -DGRILLE=$<TARGET_FILE:donnees_grille>
                   -DCERCLES=$<TARGET_FILE:donnees_cercles> -DTEXTE=$<TARGET_FILE:texte>
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/editions/editions_separees.cmake)
endif()

# Every state a crash can leave from one save (strace, a model of the
# files): each reads as the old table or the new one, in both editions and
# the report. The grid's largest table, with many more states: make
# etats-crash-long.
foreach(edition grille cercles)
  add_executable(etats_crash_${edition} etats_crash.cpp)
  target_link_libraries(etats_crash_${edition} PRIVATE donnees_${edition})
endforeach()
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  set(etats_crash_commande ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/etats_crash.py
      $<TARGET_FILE:etats_crash_grille> $<TARGET_FILE:etats_crash_cercles> $<TARGET_FILE:vorande-rapport>)
  add_test(NAME etats_crash COMMAND ${etats_crash_commande})
  set_tests_properties(etats_crash PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
endif()
