# fq_fuzzer(name SOURCES ... [LIBS ...] [DICT file] [SEEDS script])
# One libFuzzer program per reader of outside input, built by clang with
# AddressSanitizer and UndefinedBehaviorSanitizer. Its seed corpus is made at
# build time by `script OUTDIR FUZZER` (the script may run the fuzzer itself
# with FQ_FUZZ_SEEDS=OUTDIR to have our own code write seeds). Two CTest tests
# per target: the saved regression inputs in regressions/<name>, then a short
# fuzzing run of FQ_FUZZ_SECONDS.
set(FQ_FUZZ_SECONDS 15 CACHE STRING "Length of each fuzzing run under CTest")
set(FQ_FUZZ_OUT ${CMAKE_BINARY_DIR}/fuzz)

function(fq_fuzzer name)
  cmake_parse_arguments(A "" "DICT;SEEDS" "SOURCES;LIBS" ${ARGN})
  set(target fuzz_${name})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE fq_warnings ${A_LIBS})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${FQ_FUZZ_OUT}/bin)

  set(seeds ${FQ_FUZZ_OUT}/seeds/${name})
  if(A_SEEDS)
    set(stamp ${FQ_FUZZ_OUT}/seeds/${name}.stamp)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${seeds}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${seeds}
      COMMAND bash ${A_SEEDS} ${seeds} $<TARGET_FILE:${target}>
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS ${A_SEEDS} ${target}
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      COMMENT "Making the seed corpus of ${name}")
    add_custom_target(${target}_seeds ALL DEPENDS ${stamp})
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
    COMMAND bash ${runner} fuzz $<TARGET_FILE:${target}> ${seeds}
            ${FQ_FUZZ_OUT}/work/${name} ${FQ_FUZZ_SECONDS} "${dict}")
  set_tests_properties(${target}.regressions PROPERTIES TIMEOUT 120 LABELS fuzz)
  math(EXPR limit "${FQ_FUZZ_SECONDS} * 3 + 60")
  set_tests_properties(${target}.run PROPERTIES TIMEOUT ${limit} LABELS fuzz)
endfunction()
