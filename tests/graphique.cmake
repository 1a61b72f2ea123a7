# The graphics layer, its presentations and the distribution graph,
# headless; drawings are compared with the pictures under images/.
find_package(PNG REQUIRED)
add_executable(tests_graphique graphique_test.cpp courbe_graphique_test.cpp presentations_test.cpp image_png.cpp)
target_link_libraries(tests_graphique PRIVATE grille toolkit_sans_terminal toolkit_images PNG::PNG ZLIB::ZLIB
                                              GTest::gtest_main)
target_compile_definitions(tests_graphique PRIVATE VORANDE_IMAGES_TESTS="${CMAKE_CURRENT_SOURCE_DIR}/images"
                                                   VORANDE_SORTIE_TESTS="${CMAKE_CURRENT_BINARY_DIR}/images_vues")
gtest_discover_tests(tests_graphique)
