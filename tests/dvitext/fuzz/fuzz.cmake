# libFuzzer targets of pelkar: a whole conversion, and TFM loading.
foreach(name dvi tfm)
  suite_fuzz_target(pelkar ${name}
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_${name}.cpp
    LIBRARIES pelkar_core
    DEFINITIONS PELKAR_FUZZ_TFM_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data/tfm")
endforeach()
