# senvo_add_fuzzer(<name> SOURCES ... LIBS ...): a libFuzzer target (clang), built by the
# `fuzzers` target and run for a bounded time by scripts/test-stages/10-fuzz.sh.
add_custom_target(fuzzers)
function(senvo_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  add_dependencies(fuzzers ${name})
endfunction()
