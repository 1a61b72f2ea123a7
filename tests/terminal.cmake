# The terminal backend: its key decoder, and the real program driven in tmux.

# The key decoder under libFuzzer (clang); longer when CI is set. Its
# build has sanitizers of its own: it runs once, in the plain build.
if(NOT VORANDE_SANITIZE)
  add_test(NAME fuzz_decodeur_touches
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/lance_fuzz_touches.sh ${PROJECT_SOURCE_DIR}
                   ${CMAKE_CURRENT_BINARY_DIR}/fuzz_touches)
  set_tests_properties(fuzz_decodeur_touches PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
add_executable(tests_terminal decodeur_touches_test.cpp)
target_link_libraries(tests_terminal PRIVATE terminal GTest::gtest_main)
gtest_discover_tests(tests_terminal)

# Questions to the terminal, answered by a test harness in a pseudo-terminal.
add_executable(interroge_essai interroge_essai.cpp)
target_link_libraries(interroge_essai PRIVATE terminal)

find_package(Python3 COMPONENTS Interpreter)
find_program(TMUX_PROGRAMME tmux)
if(Python3_Interpreter_FOUND)
  set(cas_e2e sans_terminal)
  if(TMUX_PROGRAMME)
    list(APPEND cas_e2e ecran_80x25 ecran_100x30 redimensionnement sigterm signaux_fatals terminaux suspension
                        rafale touches_sous_l_avis signaux_terminaux signaux_ignores taille_absurde taille_inconnue)
  else()
    message(STATUS "tmux not found: the terminal end-to-end tests are left out")
  endif()
  # The request to grow a terminal too small and the size given back, in a
  # pseudo-terminal whose size the test changes.
  add_test(NAME terminal_agrandit_pty
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/agrandit_pty.py $<TARGET_FILE:vorande02>)
  set_tests_properties(terminal_agrandit_pty PROPERTIES TIMEOUT 120)
  add_test(NAME terminal_interroge_pty
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/interroge_pty.py $<TARGET_FILE:interroge_essai>)
  set_tests_properties(terminal_interroge_pty PROPERTIES TIMEOUT 60)
  add_test(NAME terminal_interroge_pty_morcele
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/interroge_pty.py $<TARGET_FILE:interroge_essai>
                   morcele)
  set_tests_properties(terminal_interroge_pty_morcele PROPERTIES TIMEOUT 60)
  foreach(cas IN LISTS cas_e2e)
    add_test(NAME terminal_e2e_${cas}
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/vorande02_tmux.py
                     $<TARGET_FILE:vorande02> ${cas})
    set_tests_properties(terminal_e2e_${cas} PROPERTIES TIMEOUT 120)
  endforeach()
endif()

# Frames checked cell by cell against the console: the menu in a
# pseudo-terminal, its output replayed through pyte, on three terminal types.
add_executable(trames_essai trames_essai.cpp)
target_link_libraries(trames_essai PRIVATE grille terminal)
find_program(PYTHON_SYSTEME python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(PYTHON_SYSTEME)
  execute_process(COMMAND ${PYTHON_SYSTEME} -c "import pyte, curses" RESULT_VARIABLE pyte_absent
                  OUTPUT_QUIET ERROR_QUIET)
endif()
if(PYTHON_SYSTEME AND NOT pyte_absent)
  foreach(cas xterm-256color xterm-256color-bordure tmux-256color linux signal)
    add_test(NAME terminal_trames_${cas}
             COMMAND ${PYTHON_SYSTEME} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/trames_pty.py $<TARGET_FILE:trames_essai> ${cas})
    set_tests_properties(terminal_trames_${cas} PROPERTIES TIMEOUT 120)
  endforeach()
  # The question for the colours at the start, its answer cut at each byte
  # (the number of colours, or xterm's name), or only the device attributes,
  # or nothing; keys typed before it kept.
  foreach(cas coupe xtversion attributs muet)
    add_test(NAME terminal_couleurs_pty_${cas}
             COMMAND ${PYTHON_SYSTEME} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/couleurs_pty.py $<TARGET_FILE:vorande02> ${cas})
    set_tests_properties(terminal_couleurs_pty_${cas} PROPERTIES TIMEOUT 120)
  endforeach()
else()
  message(STATUS "python3-pyte not found for /usr/bin/python3: the frame tests are left out")
endif()

# The colours in a real xterm whose TERM says 8: the index map read from
# the window, xterm answering the colours question, or with its name only
# (told not to answer it, or with no resources at all); skipped where
# xterm, Xvfb, xdotool or ImageMagick is missing.
if(Python3_Interpreter_FOUND)
  foreach(cas 256 nom sans_ressources)
    add_test(NAME terminal_couleurs_xterm_${cas}
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/couleurs_xterm.py $<TARGET_FILE:vorande02> ${cas})
    set_tests_properties(terminal_couleurs_xterm_${cas} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120
                         ENVIRONMENT VORANDE_SORTIE_TESTS=${CMAKE_CURRENT_BINARY_DIR})
  endforeach()
endif()

# A real X terminal of 80x24: asked to grow to 25 lines, which GNOME
# Terminal, xfce4-terminal, mlterm, urxvt and xterm with allowWindowOps do,
# and given its size back at the end (Shift-F10, SIGTERM); xterm as it
# starts and kitty stay at 24 and the notice's Shift-F10 ends the program.
# Each skipped where its terminal, Xvfb or xdotool is missing.
if(Python3_Interpreter_FOUND)
  foreach(cas xterm_autorise xterm_refuse gnome_terminal xfce4_terminal mlterm urxvt kitty)
    add_test(NAME terminal_agrandit_${cas}
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/agrandit_x.py $<TARGET_FILE:vorande02> ${cas})
    set_tests_properties(terminal_agrandit_${cas} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180)
  endforeach()
endif()
