# What the make targets and the shipped files give a user: `make run`'s
# survey folder; Shift-F10 freed in GNOME Terminal by the README's command,
# which writes installation/gtk.css (skipped where GNOME Terminal, Xvfb or
# xdotool is missing).
vorande_test_isole(releves_e2e_lance OUTILS tmux
                   COMMANDE ${Python3_EXECUTABLE} ${E2E}/releves_tmux.py ${PROJECT_SOURCE_DIR}/installation/lance.sh
                            $<TARGET_FILE:vorande02> ${PROJECT_SOURCE_DIR})
vorande_test_isole(maj_f10_e2e_gnome_terminal OUTILS gnome-terminal dbus-run-session Xvfb xdotool
                   COMMANDE ${Python3_EXECUTABLE} ${E2E}/maj_f10_gnome.py $<TARGET_FILE:vorande02>
                            ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/installation/gtk.css)

# The programs configure without the test packages.
add_test(NAME configuration_sans_paquets_de_test
         COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/sans_tests
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/configuration_programmes.cmake)

# `make install` into a PREFIX the user may not write: refused before the
# build, with what to do.
add_test(NAME installation_droits
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/droits_install_test.sh ${PROJECT_SOURCE_DIR}
                 ${CMAKE_CURRENT_BINARY_DIR}/droits_install)
set_tests_properties(installation_droits PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)
