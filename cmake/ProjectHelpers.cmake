# kv_add_library(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# One static library per source folder; headers are included as "<folder>/<File>.h".
function(kv_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# kv_add_test(<name> SOURCES ... [DEPS ...])
# A GoogleTest program whose cases ctest discovers when the tests run.
function(kv_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "KV_TEST_BUILD_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# kv_add_fuzz_target(<name> SOURCES ... [DEPS ...] [SEEDS <folder>])
# A libFuzzer program. The main build only registers a ctest case that runs it briefly; the
# program itself is built by a second, clang build of the tree (KV_FUZZ=ON) that `./run test`
# makes in build/fuzz before running the tests.
set(KV_FUZZ_SECONDS 10 CACHE STRING "How long each fuzz target runs under ctest")
function(kv_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "SEEDS" "SOURCES;DEPS" ${ARGN})
  if(KV_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzzers)
    add_dependencies(fuzz_all ${name})
  else()
    set(seeds "")
    if(ARG_SEEDS)
      set(seeds ${ARG_SEEDS})
    endif()
    add_test(NAME fuzz.${name}
      COMMAND ${PROJECT_SOURCE_DIR}/cmake/run-fuzzer.sh
              ${PROJECT_BINARY_DIR}/fuzz/fuzzers/${name} ${KV_FUZZ_SECONDS} "${seeds}")
  endif()
endfunction()
