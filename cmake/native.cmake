# The native build: the portable code with the headless backend, its tests and benchmarks.
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

file(GLOB VANTREL_HEADLESS_SOURCES CONFIGURE_DEPENDS src/platform/headless/*.cpp)
add_library(vantrel_headless STATIC ${VANTREL_HEADLESS_SOURCES})
target_link_libraries(vantrel_headless PUBLIC vantrel_platform)

# Every ctest entry has a bound, so a test that hangs fails instead of running on: a test case, and the
# memory program (every allocation of a whole run failed in turn, under the sanitizers).
set(VANTREL_TEST_TIMEOUT 300 CACHE STRING "Seconds a test case may run")
set(VANTREL_MEMORY_TEST_TIMEOUT 900 CACHE STRING "Seconds the memory test program may run")

file(GLOB VANTREL_UNIT_SOURCES CONFIGURE_DEPENDS tests/unit/*.cpp)
# Both programs that run out of memory on purpose replace the allocator with the same one.
set(VANTREL_FAILING_ALLOCATOR ${CMAKE_SOURCE_DIR}/tests/support/failing_allocator.cpp)
add_executable(vantrel_unit_tests ${VANTREL_UNIT_SOURCES} ${VANTREL_FAILING_ALLOCATOR})
target_link_libraries(vantrel_unit_tests PRIVATE vantrel_core vantrel_headless GTest::gtest_main)
target_include_directories(vantrel_unit_tests PRIVATE tests)
# One ctest entry per test case, so a failure names its case; the list is read when the tests run.
gtest_discover_tests(vantrel_unit_tests DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT ${VANTREL_TEST_TIMEOUT})

file(GLOB VANTREL_INTEGRATION_SOURCES CONFIGURE_DEPENDS tests/integration/*.cpp)
if(VANTREL_INTEGRATION_SOURCES)
  # The contract's cases run on the scripted backend too, which lives in vantrel-cli's program alone.
  add_executable(vantrel_integration_tests ${VANTREL_INTEGRATION_SOURCES} src/platform/scripted/scripted_platform.cpp)
  target_link_libraries(vantrel_integration_tests PRIVATE vantrel_core vantrel_headless GTest::gtest_main)
  target_include_directories(vantrel_integration_tests PRIVATE tests)
  gtest_discover_tests(vantrel_integration_tests DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT ${VANTREL_TEST_TIMEOUT})
endif()

# Generated game folders for the tests and benchmarks, and a command to write one by hand.
add_library(vantrel_game_folder STATIC tests/support/game_folder.cpp)
target_include_directories(vantrel_game_folder PUBLIC tests)
add_executable(vantrel_gen_game tests/support/gen_game.cpp)
target_link_libraries(vantrel_gen_game PRIVATE vantrel_game_folder)

if(VANTREL_BENCH)
  find_package(benchmark REQUIRED)
  file(GLOB VANTREL_BENCH_SOURCES CONFIGURE_DEPENDS tests/bench/*.cpp)
  if(VANTREL_BENCH_SOURCES)
    add_executable(vantrel_bench ${VANTREL_BENCH_SOURCES})
    target_link_libraries(vantrel_bench PRIVATE vantrel_core vantrel_headless vantrel_game_folder benchmark::benchmark)
  endif()
endif()

# vantrel-cli: its room's library on the POSIX backend (files, folders and stop requests).
file(GLOB VANTREL_POSIX_SOURCES CONFIGURE_DEPENDS src/platform/posix/*.cpp)
list(REMOVE_ITEM VANTREL_POSIX_SOURCES ${CMAKE_SOURCE_DIR}/src/platform/posix/large_blocks.cpp)
add_library(vantrel_posix STATIC ${VANTREL_POSIX_SOURCES})
target_link_libraries(vantrel_posix PUBLIC vantrel_platform)
# The program's own allocation function (large blocks on huge pages) belongs to the program alone.
add_executable(vantrel-cli src/app/main_cli.cpp src/platform/scripted/scripted_platform.cpp
  src/platform/posix/large_blocks.cpp)
target_link_libraries(vantrel-cli PRIVATE vantrel_cli vantrel_posix)

# Its tests: the parts on their own, and the built program run on real files.
file(GLOB VANTREL_CLI_TEST_SOURCES CONFIGURE_DEPENDS tests/cli/*.cpp)
if(VANTREL_CLI_TEST_SOURCES)
  add_executable(vantrel_cli_tests ${VANTREL_CLI_TEST_SOURCES})
  target_link_libraries(vantrel_cli_tests PRIVATE vantrel_cli vantrel_posix vantrel_headless vantrel_game_folder GTest::gtest_main)
  target_compile_definitions(vantrel_cli_tests PRIVATE VANTREL_CLI_PROGRAM="$<TARGET_FILE:vantrel-cli>")
  add_dependencies(vantrel_cli_tests vantrel-cli)
  include(GoogleTest)
  # One ctest entry per test case, so a failure names its case; labelled, so the optimised build can run them alone.
  gtest_discover_tests(vantrel_cli_tests DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT ${VANTREL_TEST_TIMEOUT} LABELS cli)
  # The rights a save puts back once more as an ordinary user: root's writes never clear setuid and setgid, so
  # only there does the test see whether the save puts them back. Where the tests run as root, it runs as nobody.
  find_program(VANTREL_SETPRIV setpriv)
  if(VANTREL_SETPRIV)
    add_test(NAME PosixSaves.TheRightsStayAsAnOrdinaryUser
             COMMAND /bin/sh -c "if [ \"$(id -u)\" = 0 ]; then exec ${VANTREL_SETPRIV} --reuid=nobody --regid=nogroup --clear-groups -- \"$@\"; fi; exec \"$@\""
                     sh $<TARGET_FILE:vantrel_cli_tests> --gtest_filter=PosixSaves.ASavedFileKeepsItsRightsOwnerAndGroup)
    set_tests_properties(PosixSaves.TheRightsStayAsAnOrdinaryUser PROPERTIES TIMEOUT ${VANTREL_TEST_TIMEOUT} LABELS cli
                         FAIL_REGULAR_EXPRESSION "0 tests from|FAILED")
  endif()
endif()
# README's examples of moving an item, run as they are written on a copy of the sample game folder.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME ReadmeMovingExamples
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/cli/test_readme_moving.py
                   $<TARGET_FILE:vantrel-cli> ${CMAKE_SOURCE_DIR})
  set_tests_properties(ReadmeMovingExamples PROPERTIES TIMEOUT ${VANTREL_TEST_TIMEOUT} LABELS cli)
endif()

# Memory running out: a test program of its own, since it replaces the global allocator.
file(GLOB VANTREL_MEMORY_SOURCES CONFIGURE_DEPENDS tests/memory/*.cpp)
if(VANTREL_MEMORY_SOURCES)
  add_executable(vantrel_memory_tests ${VANTREL_MEMORY_SOURCES} ${VANTREL_FAILING_ALLOCATOR})
  target_link_libraries(vantrel_memory_tests PRIVATE vantrel_core vantrel_headless GTest::gtest_main)
  target_include_directories(vantrel_memory_tests PRIVATE tests)
  add_test(NAME memory COMMAND vantrel_memory_tests)
  set_tests_properties(memory PROPERTIES TIMEOUT ${VANTREL_MEMORY_TEST_TIMEOUT})
endif()
