# libFuzzer targets of pelkar and their bounded runs (label "fuzz").
foreach(target dvi tfm)
  add_executable(pelkar_fuzz_${target} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_${target}.cpp)
  target_link_libraries(pelkar_fuzz_${target} PRIVATE dvitext)
  target_compile_options(pelkar_fuzz_${target} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(pelkar_fuzz_${target} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_compile_definitions(pelkar_fuzz_${target} PRIVATE
    PELKAR_FUZZ_TFM_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data/tfm")
  suite_warnings(pelkar_fuzz_${target})
  add_test(NAME pelkar_fuzz_${target}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/run_fuzz.sh $<TARGET_FILE:pelkar_fuzz_${target}>
            ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/seeds_${target}
            ${CMAKE_CURRENT_BINARY_DIR}/fuzz-artifacts-${target})
  set_tests_properties(pelkar_fuzz_${target} PROPERTIES LABELS fuzz TIMEOUT 180
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
endforeach()
