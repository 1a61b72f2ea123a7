# The graphics layer, its presentations and the distribution graph,
# headless; drawings are compared with the pictures under images/.
find_package(PNG REQUIRED)
add_executable(tests_graphique graphique_test.cpp courbe_graphique_test.cpp courbe_ecrans_test.cpp presentations_test.cpp
                               reponses_terminal_test.cpp image_png.cpp)
target_link_libraries(tests_graphique PRIVATE grille sans_terminal image_presentations terminal_reponses PNG::PNG ZLIB::ZLIB
                                              GTest::gtest_main)
target_compile_definitions(tests_graphique PRIVATE VORANDE_IMAGES_TESTS="${CMAKE_CURRENT_SOURCE_DIR}/images"
                                                   VORANDE_SORTIE_TESTS="${CMAKE_CURRENT_BINARY_DIR}/images_vues")
gtest_discover_tests(tests_graphique)

# The reader of the terminal's answers under libFuzzer (clang); longer when CI is set.
vorande_test_isole(fuzz_reponses_terminal OUTILS clang++ DELAI 600
                   COMMANDE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/lance_fuzz_reponses.sh ${PROJECT_SOURCE_DIR}
                            ${CMAKE_CURRENT_BINARY_DIR}/fuzz_reponses)

# The graph on a real terminal: braille in tmux, under a UTF-8 locale or
# not, and the error screen where braille cannot show.
foreach(cas braille_80x25 braille_100x30 sans_utf8 sans_braille)
  vorande_test_isole(courbe_e2e_${cas} OUTILS tmux
                     COMMANDE ${Python3_EXECUTABLE} ${E2E}/courbe_tmux.py $<TARGET_FILE:vorande02> ${cas})
endforeach()

# The kitty and sixel pictures' commands on a pseudo-terminal answering as
# such a terminal would, and braille when it answers nothing; the answers
# cut in two, and late.
foreach(cas kitty sixel muet kitty_coupe sixel_coupe tardif)
  vorande_test_isole(courbe_e2e_pty_${cas}
                     COMMANDE ${Python3_EXECUTABLE} ${E2E}/courbe_pty.py $<TARGET_FILE:vorande02> ${cas})
endforeach()

# The sixel picture on a real sixel terminal: xterm as a VT340 under Xvfb,
# with its default 6 x 13 font on 80 x 25 (the last line kept free), 90 x 30
# and 120 x 40 (the screen centred), and with a font whose area passes
# xterm's largest sixel picture; skipped where xterm, Xvfb, xdotool or
# ImageMagick is missing.
set(courbe_xterm_cas "80x25|80 25" "90x30|90 30" "120x40|120 40" "80x25_police30|80 25 30")
foreach(cas IN LISTS courbe_xterm_cas)
  string(REPLACE "|" ";" cas "${cas}")
  list(GET cas 0 nom)
  list(GET cas 1 arguments)
  separate_arguments(arguments)
  vorande_test_isole(courbe_e2e_xterm_sixel_${nom} OUTILS xterm Xvfb xdotool import convert ${POLICE_DEJAVU}
                     ENVIRONNEMENT VORANDE_SORTIE_TESTS=${CMAKE_CURRENT_BINARY_DIR}/images_vues
                     COMMANDE ${Python3_EXECUTABLE} ${E2E}/courbe_xterm.py $<TARGET_FILE:vorande02> ${arguments})
endforeach()
