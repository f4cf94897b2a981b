# The Windows build: vantrel.exe, one self-contained file, and the Windows-side test programs.
enable_testing()

add_link_options(-static -static-libgcc -static-libstdc++)

file(GLOB VANTREL_WIN32_SOURCES CONFIGURE_DEPENDS src/platform/win32/*.cpp)
add_library(vantrel_win32 STATIC ${VANTREL_WIN32_SOURCES})
target_link_libraries(vantrel_win32 PUBLIC vantrel_platform comctl32 comdlg32 gdi32 user32 kernel32)
target_compile_definitions(vantrel_win32 PUBLIC WIN32_LEAN_AND_MEAN NOMINMAX)

add_executable(vantrel WIN32 src/app/main_win32.cpp resources/vantrel.rc)
target_link_libraries(vantrel PRIVATE vantrel_shell vantrel_win32)

# vantrel-cli.exe: a console program, its room's library (the window's schema on the scripted backend, its own
# controls in memory) with the Win32 file primitives.
add_executable(vantrel-cli src/app/main_cli.cpp src/platform/scripted/scripted_platform.cpp)
target_link_libraries(vantrel-cli PRIVATE vantrel_cli vantrel_win32)

# The end-to-end tests drive the real vantrel.exe from outside; scripts/test.sh runs them under Wine.
# GoogleTest builds from the distribution's sources with the same compiler, so the C++ runtimes match.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The stand-in Notepad that the rig puts in the prefix's system folder.
add_executable(fake_notepad WIN32 tests/e2e/fake_notepad.cpp)

# The probe library the driver hooks into vantrel.exe's GUI thread; loaded by its plain name beside the tests.
add_library(vantrel_e2e_probe SHARED tests/e2e/probe_dll.cpp)
set_target_properties(vantrel_e2e_probe PROPERTIES PREFIX "")
target_link_libraries(vantrel_e2e_probe PRIVATE user32 gdi32)

file(GLOB VANTREL_E2E_SOURCES CONFIGURE_DEPENDS tests/e2e/test_*.cpp tests/e2e/driver*.cpp)
add_executable(vantrel_e2e ${VANTREL_E2E_SOURCES})
target_link_libraries(vantrel_e2e PRIVATE gtest user32 gdi32 kernel32 comdlg32 version)
target_compile_definitions(vantrel_e2e PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX)
target_include_directories(vantrel_e2e PRIVATE tests/e2e src)
add_dependencies(vantrel_e2e vantrel vantrel-cli fake_notepad vantrel_e2e_probe)

# The Windows side of the benchmarks (timings under Wine), when present.
include(${CMAKE_SOURCE_DIR}/cmake/winbench.cmake OPTIONAL)
