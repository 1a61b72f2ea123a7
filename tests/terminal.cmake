# The terminal backend: its key decoder, and the real program driven in tmux.
add_executable(tests_terminal decodeur_touches_test.cpp)
target_link_libraries(tests_terminal PRIVATE toolkit_terminal GTest::gtest_main)
gtest_discover_tests(tests_terminal)
