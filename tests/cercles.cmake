# The circle edition's screens, driven headless: a program of their own,
# since the two editions' globals cannot be linked together.
add_executable(tests_cercles menu_cercles_test.cpp grilles_cercles_test.cpp saisie_cercles_test.cpp
                             choix_cercle_test.cpp tri_valeur_cercles_test.cpp traitement_fichier_cercles_test.cpp
                             lecture_piegee.cpp secours_cercles_test.cpp)
target_link_libraries(tests_cercles PRIVATE cercles sans_terminal rapport_spatial GTest::gtest_main)
target_include_directories(tests_cercles PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/tmp)
target_compile_definitions(tests_cercles PRIVATE VORANDE_TMP_TESTS="${CMAKE_CURRENT_BINARY_DIR}/tmp")
gtest_discover_tests(tests_cercles TEST_PREFIX cercles.)

# Long random key streams from the main menu.
add_executable(tests_tempete_cercles tempete_cercles_test.cpp)
target_link_libraries(tests_tempete_cercles PRIVATE cercles sans_terminal GTest::gtest_main)
target_include_directories(tests_tempete_cercles PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
gtest_discover_tests(tests_tempete_cercles TEST_PREFIX cercles. PROPERTIES TIMEOUT 300)

# vorande10 on a real terminal: counts typed, saved, read back after a restart.
vorande_test_isole(cercles_e2e_saisie_fichier OUTILS tmux
                   COMMANDE ${Python3_EXECUTABLE} ${E2E}/vorande10_tmux.py $<TARGET_FILE:vorande10>)
