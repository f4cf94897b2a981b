# The Windows build: vantrel.exe, one self-contained file, and the Windows-side test programs.
enable_testing()

add_link_options(-static -static-libgcc -static-libstdc++)

file(GLOB VANTREL_WIN32_SOURCES CONFIGURE_DEPENDS src/platform/win32/*.cpp)
add_library(vantrel_win32 STATIC ${VANTREL_WIN32_SOURCES})
target_link_libraries(vantrel_win32 PUBLIC vantrel_core comctl32 comdlg32 gdi32 user32 kernel32)
target_compile_definitions(vantrel_win32 PUBLIC WIN32_LEAN_AND_MEAN NOMINMAX)

add_executable(vantrel WIN32 src/app/main_win32.cpp resources/vantrel.rc)
target_link_libraries(vantrel PRIVATE vantrel_win32)

file(GLOB VANTREL_E2E_PRESENT tests/e2e/test_*.cpp)
if(VANTREL_E2E_PRESENT)
# The end-to-end tests drive the real vantrel.exe from outside.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

add_executable(fake_notepad tests/e2e/fake_notepad.cpp)

file(GLOB VANTREL_E2E_SOURCES CONFIGURE_DEPENDS tests/e2e/test_*.cpp tests/e2e/driver*.cpp)
add_executable(vantrel_e2e ${VANTREL_E2E_SOURCES})
target_link_libraries(vantrel_e2e PRIVATE gtest gtest_main user32 gdi32 kernel32 comdlg32)
target_compile_definitions(vantrel_e2e PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX)
target_include_directories(vantrel_e2e PRIVATE tests/e2e)
add_dependencies(vantrel_e2e vantrel fake_notepad)
endif()
