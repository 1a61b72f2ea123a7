# The terminal backend: its key decoder, and the real program driven in tmux.
add_executable(tests_terminal decodeur_touches_test.cpp)
target_link_libraries(tests_terminal PRIVATE toolkit_terminal GTest::gtest_main)
gtest_discover_tests(tests_terminal)

find_package(Python3 COMPONENTS Interpreter)
find_program(TMUX_PROGRAMME tmux)
if(Python3_Interpreter_FOUND)
  set(cas_e2e sans_terminal)
  if(TMUX_PROGRAMME)
    list(APPEND cas_e2e ecran_80x25 ecran_100x30 redimensionnement sigterm signaux_fatals terminaux suspension)
  else()
    message(STATUS "tmux not found: the terminal end-to-end tests are left out")
  endif()
  foreach(cas IN LISTS cas_e2e)
    add_test(NAME terminal_e2e_${cas}
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/vorande02_tmux.py
                     $<TARGET_FILE:vorande02> ${cas})
    set_tests_properties(terminal_e2e_${cas} PROPERTIES TIMEOUT 60)
  endforeach()
endif()
