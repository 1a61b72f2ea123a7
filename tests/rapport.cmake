# vorande-rapport: its statistics, its reading of both editions' files,
# its outputs; the real program from the command line and in tmux; the
# install of the three programs with their man pages.
add_executable(tests_rapport rapport_statistiques_test.cpp rapport_lecture_test.cpp rapport_sortie_test.cpp
                             rapport_echappement_test.cpp rapport_spatial_test.cpp rapport_sadie_test.cpp)
target_link_libraries(tests_rapport PRIVATE rapport GTest::gtest_main)
target_compile_definitions(tests_rapport PRIVATE VORANDE_TMP_TESTS="${CMAKE_CURRENT_BINARY_DIR}/tmp"
                                                 VORANDE_RELEVES_TESTS="${CMAKE_CURRENT_SOURCE_DIR}/releves")
gtest_discover_tests(tests_rapport)

# Count files written by each edition's own writer, for the end-to-end run.
foreach(edition grille cercles)
  add_executable(ecrit_releve_${edition} rapport_ecrit_releve.cpp)
  target_link_libraries(ecrit_releve_${edition} PRIVATE donnees_${edition})
endforeach()

foreach(cas options sortie_sans_terminal parallele spatial terminal noms_hostiles)
  set(outils)
  if(cas MATCHES "terminal|noms_hostiles")
    set(outils tmux)
  endif()
  vorande_test_isole(rapport_e2e_${cas} OUTILS ${outils}
                     COMMANDE ${Python3_EXECUTABLE} ${E2E}/rapport_tmux.py $<TARGET_FILE:vorande-rapport>
                              $<TARGET_FILE:ecrit_releve_grille> $<TARGET_FILE:ecrit_releve_cercles> ${cas})
endforeach()

# Every form's bytes on the reference surveys, against those last checked.
vorande_test_isole(rapport_formes_attendues
                   COMMANDE ${Python3_EXECUTABLE} ${E2E}/rapport_formes.py $<TARGET_FILE:vorande-rapport>
                            ${CMAKE_CURRENT_SOURCE_DIR}/releves)

# The HTML page in headless Chromium, its PDF read back by poppler's tools.
vorande_test_isole(rapport_e2e_page_chromium OUTILS chromium pdfinfo pdftotext pdftoppm
                   COMMANDE ${Python3_EXECUTABLE} ${E2E}/rapport_chromium.py $<TARGET_FILE:vorande-rapport>
                            $<TARGET_FILE:ecrit_releve_grille> $<TARGET_FILE:ecrit_releve_cercles>)

# SADIE against SciPy's HiGHS on the same transportation problems, with
# Debian's python3, where python3-scipy installs SciPy.
vorande_test_isole(rapport_e2e_sadie OUTILS module:scipy
                   COMMANDE /usr/bin/python3 ${E2E}/rapport_sadie.py $<TARGET_FILE:vorande-rapport>
                            $<TARGET_FILE:ecrit_releve_grille> $<TARGET_FILE:ecrit_releve_cercles>)

# The spreadsheet CSV opened by LibreOffice.
vorande_test_isole(rapport_tableur_libreoffice OUTILS soffice
                   COMMANDE ${Python3_EXECUTABLE} ${E2E}/rapport_tableur.py $<TARGET_FILE:vorande-rapport>
                            $<TARGET_FILE:ecrit_releve_grille> $<TARGET_FILE:ecrit_releve_cercles>)

# Installed into a fresh prefix: the programs and pages that must be there.
vorande_test_isole(installation_prefixe OUTILS man
                   COMMANDE sh ${CMAKE_CURRENT_SOURCE_DIR}/installation_test.sh ${CMAKE_BINARY_DIR}
                            ${CMAKE_CURRENT_BINARY_DIR}/installation $<TARGET_EXISTS:vorande10>)

# The report's read path under libFuzzer (clang); longer when CI is set.
vorande_test_isole(fuzz_rapport OUTILS clang++ DELAI 600
                   COMMANDE sh ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/lance_fuzz_rapport.sh ${PROJECT_SOURCE_DIR}
                            ${CMAKE_CURRENT_BINARY_DIR}/fuzz_rapport)

# The Debian package built from this build (CPack), and what it holds.
vorande_test_isole(paquet_debian OUTILS dpkg-deb dpkg-shlibdeps lintian file
                   COMMANDE sh ${CMAKE_CURRENT_SOURCE_DIR}/paquet_test.sh ${CMAKE_BINARY_DIR}
                            ${CMAKE_CURRENT_BINARY_DIR}/paquet $<TARGET_EXISTS:vorande10>)

# The README's report commands and sample output, run as written from a
# checkout's layout, then as installed.
vorande_test_isole(rapport_exemples_readme
                   COMMANDE ${Python3_EXECUTABLE} ${E2E}/readme_rapport.py ${PROJECT_SOURCE_DIR}/README.md
                            $<TARGET_FILE:vorande-rapport> ${PROJECT_SOURCE_DIR})
