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
add_test(NAME fuzz_reponses_terminal
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/lance_fuzz_reponses.sh ${PROJECT_SOURCE_DIR}
                 ${CMAKE_CURRENT_BINARY_DIR}/fuzz_reponses)
set_tests_properties(fuzz_reponses_terminal PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)

# The graph on a real terminal: braille in tmux, under a UTF-8 locale or
# not, and the error screen where braille cannot show.
find_package(Python3 COMPONENTS Interpreter)
find_program(TMUX_POUR_COURBE tmux)
if(Python3_Interpreter_FOUND AND TMUX_POUR_COURBE)
  foreach(cas braille_80x25 braille_100x30 sans_utf8 sans_braille)
    add_test(NAME courbe_e2e_${cas}
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/courbe_tmux.py $<TARGET_FILE:vorande02> ${cas})
    set_tests_properties(courbe_e2e_${cas} PROPERTIES TIMEOUT 60)
  endforeach()
endif()

# The kitty and sixel pictures' commands on a pseudo-terminal answering as
# such a terminal would, and braille when it answers nothing; the answers
# cut in two, and late.
if(Python3_Interpreter_FOUND)
  foreach(cas kitty sixel muet kitty_coupe sixel_coupe tardif)
    add_test(NAME courbe_e2e_pty_${cas}
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/courbe_pty.py $<TARGET_FILE:vorande02> ${cas})
    set_tests_properties(courbe_e2e_pty_${cas} PROPERTIES TIMEOUT 60)
  endforeach()
endif()

# The sixel picture on a real sixel terminal: xterm as a VT340 under Xvfb,
# with its default 6 x 13 font on 80 x 25 (the last line kept free), 90 x 30
# and 120 x 40 (the screen centred), and with a font whose area passes
# xterm's largest sixel picture; skipped where xterm, Xvfb, xdotool or
# ImageMagick is missing.
if(Python3_Interpreter_FOUND)
  set(courbe_xterm_cas "80x25|80 25" "90x30|90 30" "120x40|120 40" "80x25_police30|80 25 30")
  foreach(cas IN LISTS courbe_xterm_cas)
    string(REPLACE "|" ";" cas "${cas}")
    list(GET cas 0 nom)
    list(GET cas 1 arguments)
    separate_arguments(arguments)
    add_test(NAME courbe_e2e_xterm_sixel_${nom}
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/courbe_xterm.py $<TARGET_FILE:vorande02>
                     ${arguments})
    set_tests_properties(courbe_e2e_xterm_sixel_${nom} PROPERTIES
                         SKIP_RETURN_CODE 77 TIMEOUT 180
                         ENVIRONMENT VORANDE_SORTIE_TESTS=${CMAKE_CURRENT_BINARY_DIR}/images_vues)
  endforeach()
endif()
