# vorande-rapport: its statistics, its reading of both editions' files,
# its outputs; the real program from the command line and in tmux; the
# install of the three programs with their man pages.
add_executable(tests_rapport rapport_statistiques_test.cpp rapport_lecture_test.cpp rapport_sortie_test.cpp
                             rapport_echappement_test.cpp rapport_spatial_test.cpp)
target_link_libraries(tests_rapport PRIVATE rapport GTest::gtest_main)
target_compile_definitions(tests_rapport PRIVATE VORANDE_TMP_TESTS="${CMAKE_CURRENT_BINARY_DIR}/tmp"
                                                 VORANDE_RELEVES_TESTS="${CMAKE_CURRENT_SOURCE_DIR}/releves")
gtest_discover_tests(tests_rapport)

# Count files written by each edition's own writer, for the end-to-end run.
foreach(edition grille cercles)
  add_executable(ecrit_releve_${edition} rapport_ecrit_releve.cpp)
  target_link_libraries(ecrit_releve_${edition} PRIVATE donnees_${edition})
endforeach()

find_package(Python3 COMPONENTS Interpreter)
find_program(TMUX_POUR_RAPPORT tmux)
if(Python3_Interpreter_FOUND)
  set(cas_rapport options sortie_sans_terminal parallele spatial)
  if(TMUX_POUR_RAPPORT)
    list(APPEND cas_rapport terminal noms_hostiles)
  endif()
  foreach(cas IN LISTS cas_rapport)
    add_test(NAME rapport_e2e_${cas}
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/rapport_tmux.py
                     $<TARGET_FILE:vorande-rapport> $<TARGET_FILE:ecrit_releve_grille>
                     $<TARGET_FILE:ecrit_releve_cercles> ${cas})
    set_tests_properties(rapport_e2e_${cas} PROPERTIES TIMEOUT 120)
  endforeach()
endif()

# Every form's bytes on the reference surveys, against those last checked.
if(Python3_Interpreter_FOUND)
  add_test(NAME rapport_formes_attendues
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/rapport_formes.py
                   $<TARGET_FILE:vorande-rapport> ${CMAKE_CURRENT_SOURCE_DIR}/releves)
  set_tests_properties(rapport_formes_attendues PROPERTIES TIMEOUT 300)
endif()

# The HTML page in headless Chromium (skipped where it is not installed).
if(Python3_Interpreter_FOUND)
  add_test(NAME rapport_e2e_page_chromium
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/rapport_chromium.py
                   $<TARGET_FILE:vorande-rapport> $<TARGET_FILE:ecrit_releve_grille>
                   $<TARGET_FILE:ecrit_releve_cercles>)
  set_tests_properties(rapport_e2e_page_chromium PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()

# The spreadsheet CSV opened by LibreOffice, skipped where it is missing.
if(Python3_Interpreter_FOUND)
  add_test(NAME rapport_tableur_libreoffice
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/rapport_tableur.py
                   $<TARGET_FILE:vorande-rapport> $<TARGET_FILE:ecrit_releve_grille> $<TARGET_FILE:ecrit_releve_cercles>)
  set_tests_properties(rapport_tableur_libreoffice PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()

# Installed into a fresh prefix: the programs and pages that must be there.
add_test(NAME installation_prefixe
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/installation_test.sh ${CMAKE_BINARY_DIR}
                 ${CMAKE_CURRENT_BINARY_DIR}/installation $<TARGET_EXISTS:vorande10>)

# The report's read path under libFuzzer (clang); longer when CI is set.
add_test(NAME fuzz_rapport
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/lance_fuzz_rapport.sh ${PROJECT_SOURCE_DIR}
                 ${CMAKE_CURRENT_BINARY_DIR}/fuzz_rapport)
set_tests_properties(fuzz_rapport PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)

# The Debian package built from this build (CPack), and what it holds.
add_test(NAME paquet_debian
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/paquet_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/paquet
                 $<TARGET_EXISTS:vorande10>)
set_tests_properties(paquet_debian PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)

# The README's report commands and sample output, run as written from a
# checkout's layout, then as installed.
if(Python3_Interpreter_FOUND)
  add_test(NAME rapport_exemples_readme
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/readme_rapport.py ${PROJECT_SOURCE_DIR}/README.md
                   $<TARGET_FILE:vorande-rapport> ${PROJECT_SOURCE_DIR})
  set_tests_properties(rapport_exemples_readme PROPERTIES TIMEOUT 120)
endif()
