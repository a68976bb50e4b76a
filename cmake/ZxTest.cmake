# zx_add_test(NAME name SOURCES ... LIBS ...): one GoogleTest executable registered with CTest.
# LOCK names a resource the executable's tests hold while they run: ctest runs no two tests of one lock at
# the same time.
function(zx_add_test)
  cmake_parse_arguments(T "" "NAME;LOCK" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  # A test names its own machine; one that forgets reads a folder that holds none (a real clock, and an
  # error where it would switch it), never the user's default machine.
  set(properties TIMEOUT 300 ENVIRONMENT "ZX_MACHINE=${CMAKE_BINARY_DIR}/tests/no-machine")
  if(T_LOCK)
    list(APPEND properties RESOURCE_LOCK ${T_LOCK})
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()

# zx_add_bench(NAME name SOURCES ... LIBS ...): one Google Benchmark executable, registered with CTest
# (label "bench") as a short run of each of its benchmarks, so that one that no longer builds or runs shows
# in the suite. Its sources join the global property ZX_BENCH_SOURCES.
function(zx_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  add_test(NAME ${B_NAME} COMMAND ${B_NAME} --benchmark_min_time=0.01)
  set_tests_properties(${B_NAME} PROPERTIES LABELS bench TIMEOUT 300)
  foreach(source ${B_SOURCES})
    get_filename_component(source ${source} ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY ZX_BENCH_SOURCES ${source})
  endforeach()
endfunction()

# Adds every folder below `root` that has a CMakeLists.txt, at any depth, in name order. A folder's
# CMakeLists.txt therefore never adds its own subfolders.
function(zx_add_tree root)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${root} ${root}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${root}/${child})
      if(EXISTS ${root}/${child}/CMakeLists.txt)
        add_subdirectory(${root}/${child})
      endif()
      zx_add_tree(${root}/${child})
    endif()
  endforeach()
endfunction()
