# suite_fuzz_target(PROGRAM NAME SOURCES src... LIBRARIES lib... [DEFINITIONS def...])
#
# Builds the libFuzzer target <PROGRAM>_fuzz_<NAME> from its sources (with
# address and undefined-behaviour sanitizers) and registers its bounded run as
# the test <PROGRAM>.fuzz_<NAME>, labels "fuzz" and <PROGRAM>. The committed
# seeds are read from fuzz/seeds/<NAME>/ beside the calling CMakeLists.txt;
# tests/support/run_fuzz.sh runs the target.
function(suite_fuzz_target program name)
  cmake_parse_arguments(PARSE_ARGV 2 FUZZ "" "" "SOURCES;LIBRARIES;DEFINITIONS")
  set(target ${program}_fuzz_${name})
  add_executable(${target} ${FUZZ_SOURCES})
  target_link_libraries(${target} PRIVATE ${FUZZ_LIBRARIES})
  target_compile_definitions(${target} PRIVATE ${FUZZ_DEFINITIONS})
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
  suite_warnings(${target})
  add_test(NAME ${program}.fuzz_${name}
    COMMAND ${PROJECT_SOURCE_DIR}/tests/support/run_fuzz.sh $<TARGET_FILE:${target}>
            ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/seeds/${name}
            ${CMAKE_CURRENT_BINARY_DIR}/fuzz-artifacts-${name})
  set_tests_properties(${program}.fuzz_${name} PROPERTIES LABELS "fuzz;${program}" TIMEOUT 180
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
endfunction()

# suite_fuzz_instrument(LIBRARY)
#
# In the fuzz build, the library that a fuzz target links is built with the
# fuzzer's coverage and both sanitizers (a failed check ends the run), like
# the target itself.
function(suite_fuzz_instrument library)
  target_compile_options(${library} PUBLIC -fsanitize=fuzzer-no-link,address,undefined
                                           -fno-sanitize-recover=all)
  target_link_options(${library} PUBLIC -fsanitize=address,undefined)
endfunction()
