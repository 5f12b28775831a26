# fq_test(name SOURCES ... LIBS ... [GUI] [TIMEOUT seconds])
# One GoogleTest executable per area; its cases are registered with CTest.
# GUI tests get a QApplication on the offscreen platform (tests/support).
find_package(GTest REQUIRED)
include(GoogleTest)

function(fq_test name)
  cmake_parse_arguments(A "GUI" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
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
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${A_TIMEOUT} LABELS ${name})
endfunction()
