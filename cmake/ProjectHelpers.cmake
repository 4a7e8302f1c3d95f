# Unity build: the .cpp files of each library and program are compiled in batches of
# CMAKE_UNITY_BUILD_BATCH_SIZE files, each batch as one file. The rule for code: a name private
# to a .cpp file (in its anonymous namespace, `static`, or a const/constexpr at namespace scope)
# is unique within its library or program; helpers that two files need live once, in a header.
# The test unity_build_names checks it for every pair of files of a target. A file that cannot
# follow the rule is compiled on its own:
#   set_source_files_properties(<File>.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# and a whole target with set_target_properties(<target> PROPERTIES UNITY_BUILD OFF).

# kv_add_library(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# One static library per source folder; headers are included as "<folder>/<File>.h".
function(kv_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  # The fuzz build instruments only the libraries a fuzz target exercises (kv_add_fuzz_target
  # marks them); the others are only linked, so they compile plainly at -O0, in a third of the time.
  if(KV_FUZZ)
    target_compile_options(${name} PRIVATE "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:KV_FUZZED>>>:-O0;-fno-sanitize=all>")
  endif()
endfunction()

# kv_add_test(<name> SOURCES ... [DEPS ...])
# A GoogleTest program whose cases ctest discovers when the tests run.
function(kv_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  # The test framework's headers, read by every test file, are precompiled once for all test
  # programs, which compile alike; a program of their own makes them, so that no test program's
  # own definitions are in them.
  if(NOT TARGET kv_test_headers)
    add_executable(kv_test_headers ${PROJECT_SOURCE_DIR}/cmake/test-headers.cpp)
    target_link_libraries(kv_test_headers PRIVATE GTest::gtest GTest::gmock Threads::Threads)
    target_precompile_headers(kv_test_headers PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  target_precompile_headers(${name} REUSE_FROM kv_test_headers)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "KV_TEST_BUILD_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# kv_add_fuzz_target(<name> SOURCES ... [DEPS ...] [SEEDS <folder>])
# A libFuzzer program; DEPS name the libraries whose code it exercises (those are instrumented).
# The main build only registers a ctest case that runs it briefly; the program itself is built by
# a second, clang build of the tree (KV_FUZZ=ON) that `./run test` makes in build/fuzz before
# running the tests.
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
    foreach(dep IN LISTS ARG_DEPS)
      if(TARGET ${dep})
        get_target_property(imported ${dep} IMPORTED)
        if(NOT imported)
          set_property(TARGET ${dep} PROPERTY KV_FUZZED ON)
        endif()
      endif()
    endforeach()
  else()
    set(seeds "")
    if(ARG_SEEDS)
      set(seeds ${ARG_SEEDS})
    endif()
    add_test(NAME fuzz.${name}
      COMMAND ${PROJECT_SOURCE_DIR}/cmake/run-fuzzer.sh
              ${PROJECT_BINARY_DIR}/fuzz/fuzzers/${name} ${KV_FUZZ_SECONDS} "${seeds}")
    # The longest tests: started first, so that the short ones fill the time beside them.
    set_tests_properties(fuzz.${name} PROPERTIES COST 1000)
  endif()
endfunction()

# kv_list_unity_sources(<file>)
# Writes "target TAB source" for every C++ source that goes into a unity batch, for the check
# that names private to a file are unique within its target.
function(kv_list_unity_sources output)
  set(lines "")
  set(folders ${PROJECT_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(children DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${children})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(unity ${target} UNITY_BUILD)
      get_target_property(type ${target} TYPE)
      # A target left out of unity builds is skipped; with unity builds off, all are checked.
      if((CMAKE_UNITY_BUILD AND NOT unity) OR type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
        continue()
      endif()
      get_target_property(sources ${target} SOURCES)
      get_target_property(source_dir ${target} SOURCE_DIR)
      foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.(cpp|cc|cxx)$")
          continue()
        endif()
        get_source_file_property(skip ${source} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
        if(skip)
          continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir})
        string(APPEND lines "${target}\t${source}\n")
      endforeach()
    endforeach()
  endwhile()
  file(CONFIGURE OUTPUT ${output} CONTENT "${lines}" @ONLY)
endfunction()
