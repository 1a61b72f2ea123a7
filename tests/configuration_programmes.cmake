# Configures the programs alone as `make run` does on a machine without the
# test packages: no find of theirs may be needed, and no test is built.
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK} -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
                        -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
                        -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON
                RESULT_VARIABLE r OUTPUT_VARIABLE sortie ERROR_VARIABLE sortie)
if(r)
  message(FATAL_ERROR "configure without the test packages failed:\n${sortie}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK} --target help OUTPUT_VARIABLE cibles)
if(cibles MATCHES "tests_|_essai|ecrit_releve")
  message(FATAL_ERROR "test targets configured by default:\n${cibles}")
endif()
file(REMOVE_RECURSE ${WORK})
