# The libFuzzer targets over the data layer, built by scripts/fuzz in a tree
# of their own (clang, TARVEL_FUZZ=ON). The layers are instrumented by the
# tree's flags (-fsanitize=fuzzer-no-link,...); only the programs take
# libFuzzer's main.
foreach(fuzzer fuzz_markers fuzz_dpb)
  add_executable(${fuzzer} ${CMAKE_CURRENT_LIST_DIR}/${fuzzer}.cpp)
  target_link_libraries(${fuzzer} PRIVATE tarvel_db)
  target_compile_options(${fuzzer} PRIVATE -fsanitize=fuzzer)
  target_link_options(${fuzzer} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${fuzzer} PROPERTIES AUTOMOC OFF AUTOUIC OFF)
endforeach()
