# fq_test(name SOURCES ... LIBS ... [GUI] [WHOLE] [TIMEOUT seconds]
#         [ENVIRONMENT VAR=value] [PREFIX prefix])
# One GoogleTest executable per area; its cases are registered with CTest,
# or with WHOLE the executable as one test (its cases then run in one process).
# GUI tests get a QApplication on the offscreen platform (tests/support).
find_package(GTest REQUIRED)
include(GoogleTest)

function(fq_test name)
  cmake_parse_arguments(A "GUI;WHOLE" "TIMEOUT;ENVIRONMENT;PREFIX" "SOURCES;LIBS" ${ARGN})
  if(A_GUI AND NOT FQ_GUI)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  if(A_GUI)
    set(main fq_test_main_gui)
  else()
    set(main fq_test_main)
  endif()
  target_link_libraries(${name} PRIVATE fq_warnings ${A_LIBS} ${main} GTest::gtest GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  set(properties TIMEOUT ${A_TIMEOUT} LABELS ${name})
  if(A_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT ${A_ENVIRONMENT})
  endif()
  if(A_WHOLE)
    # One CTest test for the whole executable: its cases share something
    # costly to start (a server), which a process per case would repeat.
    add_test(NAME ${A_PREFIX}${name} COMMAND ${name})
    set_tests_properties(${A_PREFIX}${name} PROPERTIES ${properties})
  else()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      TEST_PREFIX "${A_PREFIX}"
      PROPERTIES ${properties})
  endif()
endfunction()
