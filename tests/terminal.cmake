# The terminal backend: its key decoder, and the real program driven in tmux.

# The key decoder under libFuzzer (clang); longer when CI is set. Its
# build has sanitizers of its own: it runs once, in the plain build.
if(NOT VORANDE_SANITIZE)
  vorande_test_isole(fuzz_decodeur_touches OUTILS clang++
                     COMMANDE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/lance_fuzz_touches.sh ${PROJECT_SOURCE_DIR}
                              ${CMAKE_CURRENT_BINARY_DIR}/fuzz_touches)
endif()
add_executable(tests_terminal decodeur_touches_test.cpp)
target_link_libraries(tests_terminal PRIVATE terminal GTest::gtest_main)
gtest_discover_tests(tests_terminal)

# Questions to the terminal, answered by a test harness in a pseudo-terminal.
add_executable(interroge_essai interroge_essai.cpp)
target_link_libraries(interroge_essai PRIVATE terminal)

# The request to grow a terminal too small and the size given back, in a
# pseudo-terminal whose size the test changes.
vorande_test_isole(terminal_agrandit_pty
                   COMMANDE ${Python3_EXECUTABLE} ${E2E}/agrandit_pty.py $<TARGET_FILE:vorande02>)
vorande_test_isole(terminal_interroge_pty
                   COMMANDE ${Python3_EXECUTABLE} ${E2E}/interroge_pty.py $<TARGET_FILE:interroge_essai>)
vorande_test_isole(terminal_interroge_pty_morcele
                   COMMANDE ${Python3_EXECUTABLE} ${E2E}/interroge_pty.py $<TARGET_FILE:interroge_essai> morcele)
vorande_test_isole(terminal_e2e_sans_terminal
                   COMMANDE ${Python3_EXECUTABLE} ${E2E}/vorande02_tmux.py $<TARGET_FILE:vorande02> sans_terminal)
foreach(cas ecran_80x25 ecran_100x30 redimensionnement sigterm signaux_fatals terminaux suspension rafale
            touches_sous_l_avis signaux_terminaux signaux_ignores taille_absurde taille_inconnue)
  vorande_test_isole(terminal_e2e_${cas} OUTILS tmux
                     COMMANDE ${Python3_EXECUTABLE} ${E2E}/vorande02_tmux.py $<TARGET_FILE:vorande02> ${cas})
endforeach()

# Frames checked cell by cell against the console: the menu in a
# pseudo-terminal, its output replayed through pyte, on three terminal types.
add_executable(trames_essai trames_essai.cpp)
target_link_libraries(trames_essai PRIVATE grille terminal)
# pyte as Debian packages it, for the system's Python.
find_program(PYTHON_SYSTEME python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT PYTHON_SYSTEME)
  set(PYTHON_SYSTEME ${Python3_EXECUTABLE})
endif()
foreach(cas xterm-256color xterm-256color-bordure tmux-256color linux signal)
  vorande_test_isole(terminal_trames_${cas} OUTILS module:pyte module:curses
                     COMMANDE ${PYTHON_SYSTEME} ${E2E}/trames_pty.py $<TARGET_FILE:trames_essai> ${cas})
endforeach()
# The question for the colours at the start, its answer cut at each byte
# (the number of colours, or xterm's name), or only the device attributes,
# or nothing; keys typed before it kept.
foreach(cas coupe xtversion attributs muet)
  vorande_test_isole(terminal_couleurs_pty_${cas} OUTILS module:pyte
                     COMMANDE ${PYTHON_SYSTEME} ${E2E}/couleurs_pty.py $<TARGET_FILE:vorande02> ${cas})
endforeach()

# The colours in a real xterm whose TERM says 8: the index map read from
# the window, xterm answering the colours question, or with its name only
# (told not to answer it, or with no resources at all); skipped where
# xterm, Xvfb, xdotool or ImageMagick is missing.
foreach(cas 256 nom sans_ressources)
  vorande_test_isole(terminal_couleurs_xterm_${cas} OUTILS xterm Xvfb xdotool import convert ${POLICE_DEJAVU}
                     ENVIRONNEMENT VORANDE_SORTIE_TESTS=${CMAKE_CURRENT_BINARY_DIR}
                     COMMANDE ${Python3_EXECUTABLE} ${E2E}/couleurs_xterm.py $<TARGET_FILE:vorande02> ${cas})
endforeach()

# A real X terminal of 80x24: asked to grow to 25 lines, which GNOME
# Terminal, xfce4-terminal, mlterm, urxvt and xterm with allowWindowOps do,
# and given its size back at the end (Shift-F10, SIGTERM); xterm as it
# starts and kitty stay at 24 and the notice's Shift-F10 ends the program.
# Each terminal is a test package, skipped (naming it) where it is missing.
foreach(cas_outil xterm_autorise:xterm xterm_refuse:xterm gnome_terminal:gnome-terminal
                  xfce4_terminal:xfce4-terminal mlterm:mlterm urxvt:urxvt kitty:kitty)
  string(REPLACE ":" ";" paire ${cas_outil})
  list(GET paire 0 cas)
  list(GET paire 1 terminal)
  vorande_test_isole(terminal_agrandit_${cas} OUTILS Xvfb xdotool ${terminal}
                     COMMANDE ${Python3_EXECUTABLE} ${E2E}/agrandit_x.py $<TARGET_FILE:vorande02> ${cas})
endforeach()
