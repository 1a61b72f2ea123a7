# Builds vorande02 in two fresh directories and compares the executables.
file(REMOVE_RECURSE ${WORK})
foreach(n a b)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/${n} -DVORANDE_TESTS=OFF
                          -DCMAKE_BUILD_TYPE=Release
                  RESULT_VARIABLE r OUTPUT_QUIET)
  if(r)
    message(FATAL_ERROR "configure ${n} failed")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/${n} --target vorande02 -j 4
                  RESULT_VARIABLE r OUTPUT_QUIET)
  if(r)
    message(FATAL_ERROR "build ${n} failed")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/a/bin/vorande02 ${WORK}/b/bin/vorande02
                RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "the two builds of vorande02 differ")
endif()
file(REMOVE_RECURSE ${WORK})
