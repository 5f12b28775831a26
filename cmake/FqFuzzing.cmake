# fq_fuzzer(name SOURCES ... [LIBS ...] [DICT file] [CORPUS script])
# One libFuzzer program per reader of outside input, built by clang with
# AddressSanitizer and UndefinedBehaviorSanitizer. Its starting corpus is made at
# build time by `script OUTDIR FUZZER` (the script may run the fuzzer itself
# with FQ_FUZZ_CORPUS=OUTDIR to have our own code write samples). Two CTest tests
# per target: the saved regression inputs in regressions/<name>, then a short
# fuzzing run of FQ_FUZZ_SECONDS.
set(FQ_FUZZ_SECONDS 15 CACHE STRING "Length of each fuzzing run under CTest")
set(FQ_FUZZ_OUT ${CMAKE_BINARY_DIR}/fuzz)

function(fq_fuzzer name)
  cmake_parse_arguments(A "" "DICT;CORPUS" "SOURCES;LIBS" ${ARGN})
  set(target fuzz_${name})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE fq_warnings ${A_LIBS})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${FQ_FUZZ_OUT}/bin)

  set(samples ${FQ_FUZZ_OUT}/corpus/${name})
  if(A_CORPUS)
    set(stamp ${FQ_FUZZ_OUT}/corpus/${name}.stamp)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${samples}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${samples}
      COMMAND bash ${A_CORPUS} ${samples} $<TARGET_FILE:${target}>
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS ${A_CORPUS} ${target}
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      COMMENT "Making the starting corpus of ${name}")
    add_custom_target(${target}_corpus ALL DEPENDS ${stamp})
  endif()

  set(dict "")
  if(A_DICT)
    set(dict ${A_DICT})
  endif()
  set(regressions ${CMAKE_SOURCE_DIR}/fuzz/regressions/${name})
  set(runner ${CMAKE_SOURCE_DIR}/fuzz/run-fuzzer.sh)
  add_test(NAME ${target}.regressions
    COMMAND bash ${runner} replay $<TARGET_FILE:${target}> ${regressions})
  add_test(NAME ${target}.run
    COMMAND bash ${runner} fuzz $<TARGET_FILE:${target}> ${samples}
            ${FQ_FUZZ_OUT}/work/${name} ${FQ_FUZZ_SECONDS} "${dict}")
  set_tests_properties(${target}.regressions PROPERTIES TIMEOUT 120 LABELS fuzz)
  math(EXPR limit "${FQ_FUZZ_SECONDS} * 3 + 60")
  set_tests_properties(${target}.run PROPERTIES TIMEOUT ${limit} LABELS fuzz)
endfunction()
