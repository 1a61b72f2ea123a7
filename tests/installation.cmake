# What the make targets and the installed files give a user: `make run`'s
# survey folder.
find_package(Python3 COMPONENTS Interpreter)
find_program(TMUX_POUR_RELEVES tmux)
if(Python3_Interpreter_FOUND AND TMUX_POUR_RELEVES)
  add_test(NAME releves_e2e_lance
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/releves_tmux.py
                   ${PROJECT_SOURCE_DIR}/installation/lance.sh $<TARGET_FILE:vorande02> ${PROJECT_SOURCE_DIR})
  set_tests_properties(releves_e2e_lance PROPERTIES TIMEOUT 60)
endif()
