# The fuzz build: the portable code instrumented for libFuzzer, and one fuzz program per tests/fuzz/fuzz_*.cpp.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "The fuzz targets need clang (libFuzzer); configure with the fuzz preset")
endif()

# UndefinedBehaviorSanitizer must stop the run, or libFuzzer would never see the fault as a crash.
set(VANTREL_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
foreach(room ${VANTREL_ROOMS})
  get_target_property(type ${room} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    target_compile_options(${room} PRIVATE -fsanitize=fuzzer-no-link ${VANTREL_FUZZ_SANITIZERS})
  endif()
endforeach()

# The test backend, for the targets that drive an element through its window (the editor's).
file(GLOB VANTREL_HEADLESS_SOURCES CONFIGURE_DEPENDS src/platform/headless/*.cpp)
add_library(vantrel_headless STATIC ${VANTREL_HEADLESS_SOURCES})
target_compile_options(vantrel_headless PRIVATE -fsanitize=fuzzer-no-link ${VANTREL_FUZZ_SANITIZERS})
target_link_libraries(vantrel_headless PUBLIC vantrel_platform)

file(GLOB VANTREL_FUZZ_SOURCES CONFIGURE_DEPENDS tests/fuzz/fuzz_*.cpp)
foreach(source ${VANTREL_FUZZ_SOURCES})
  get_filename_component(target ${source} NAME_WE)
  add_executable(${target} ${source})
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer ${VANTREL_FUZZ_SANITIZERS})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${target} PRIVATE vantrel_core vantrel_headless)
endforeach()
# The check command's reference rules, built into their target from the command-line sources.
target_sources(fuzz_check_rules PRIVATE ${CMAKE_SOURCE_DIR}/src/cli/check_rules.cpp)
