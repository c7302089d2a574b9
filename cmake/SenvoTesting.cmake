# senvo_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [NEEDS display keyring pulse]
#                [TIMEOUT seconds] [QML_IMPORTS plugin targets])
# Builds a QtTest executable and registers it with CTest, run through scripts/testenv/run-with.sh
# so that it gets a private HOME and exactly the services it names.
set(SENVO_RUN_WITH ${CMAKE_SOURCE_DIR}/scripts/testenv/run-with.sh)

function(senvo_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;NEEDS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test senvo_warnings ${T_LIBS})
  set(flags)
  foreach(need IN LISTS T_NEEDS)
    list(APPEND flags --${need})
  endforeach()
  add_test(NAME ${name} COMMAND ${SENVO_RUN_WITH} ${flags} -- $<TARGET_FILE:${name}>)
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # Without a record of earlier runs (a fresh clone) CTest starts the tests of highest cost
  # first. The long end-to-end tests carry timeouts sized to their run time: starting them first
  # keeps both jobs busy instead of leaving one of them to finish a long test alone at the end.
  # Once a run has recorded the real times, CTest orders by those.
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
                       COST ${T_TIMEOUT})
endfunction()

# senvo_add_qml_test(<name> DIR <folder of tst_*.qml> [LIBS ...] [NEEDS ...])
# One CTest entry per QML test folder, run by a Qt Quick Test runner linked with the project's
# QML modules.
function(senvo_add_qml_test name)
  cmake_parse_arguments(T "" "DIR;TIMEOUT" "SOURCES;LIBS;NEEDS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::QuickTest Qt6::Quick senvo_warnings ${T_LIBS})
  target_compile_definitions(${name} PRIVATE QUICK_TEST_SOURCE_DIR="${T_DIR}")
  set(flags)
  foreach(need IN LISTS T_NEEDS)
    list(APPEND flags --${need})
  endforeach()
  add_test(NAME ${name} COMMAND ${SENVO_RUN_WITH} ${flags} -- $<TARGET_FILE:${name}> -input ${T_DIR})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS qml TIMEOUT ${T_TIMEOUT} COST ${T_TIMEOUT})
endfunction()
