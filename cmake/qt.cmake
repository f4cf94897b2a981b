# The native Linux window on Qt 6 Widgets, and its test tier offscreen, when Qt 6 is found.
find_package(Qt6 COMPONENTS Widgets Test QUIET)
if(NOT Qt6_FOUND)
  message(STATUS "Qt 6 Widgets not found: the native window and its tests are not built")
  return()
endif()

file(GLOB VANTREL_QT_SOURCES CONFIGURE_DEPENDS src/platform/qt/*.cpp)
# A backend: the seam's headers, Qt, and the POSIX file primitives it hands out.
add_library(vantrel_qt STATIC ${VANTREL_QT_SOURCES})
target_link_libraries(vantrel_qt PUBLIC vantrel_platform vantrel_posix Qt6::Widgets)
# The window's icon, from the program's icon group.
qt_add_resources(vantrel_qt vantrel_icons PREFIX / BASE resources FILES resources/vantrel.ico)

# The window's command line, with the version the project gives, for the program and for its manual page.
add_library(vantrel_window_command_line STATIC src/app/window_command_line.cpp)
target_link_libraries(vantrel_window_command_line PUBLIC vantrel_text)
add_executable(vantrel src/app/main_qt.cpp src/platform/posix/large_blocks.cpp)
target_link_libraries(vantrel PRIVATE vantrel_shell vantrel_qt vantrel_window_command_line)
add_executable(vantrel_window_manual src/app/manual_window.cpp)
target_link_libraries(vantrel_window_manual PRIVATE vantrel_window_command_line)
if(NOT VANTREL_DEB)
  # The built program's command line with no display, its manual page against its help, and both programs' version.
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_Interpreter_FOUND)
    add_test(NAME WindowCommandLine
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/app/test_window_command_line.py
                     $<TARGET_FILE:vantrel> $<TARGET_FILE:vantrel_window_manual> ${PROJECT_VERSION}
                     $<TARGET_FILE:vantrel-cli>)
    set_tests_properties(WindowCommandLine PROPERTIES TIMEOUT 120)
  endif()
endif()

# The window's figures timed inside it (scripts/bench.sh prints them beside the Win32 program's).
add_executable(vantrel_qt_bench tests/qt/bench/qt_bench.cpp src/platform/posix/large_blocks.cpp)
target_link_libraries(vantrel_qt_bench PRIVATE vantrel_shell vantrel_qt Qt6::Test)

if(TARGET GTest::gtest)
  file(GLOB VANTREL_QT_TEST_SOURCES CONFIGURE_DEPENDS tests/qt/*.cpp)
  if(VANTREL_QT_TEST_SOURCES)
    add_executable(vantrel_qt_tests ${VANTREL_QT_TEST_SOURCES})
    target_link_libraries(vantrel_qt_tests PRIVATE vantrel_core vantrel_qt Qt6::Test GTest::gtest)
    target_include_directories(vantrel_qt_tests PRIVATE tests)
    # The agreement with vantrel-cli runs the built command.
    target_compile_definitions(vantrel_qt_tests PRIVATE VANTREL_CLI_PROGRAM="$<TARGET_FILE:vantrel-cli>")
    add_dependencies(vantrel_qt_tests vantrel-cli)
    # Offscreen: no display, no window manager; the tests set the platform themselves as well.
    gtest_discover_tests(vantrel_qt_tests DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    # The pictures again on a screen of scale factor 2.
    add_test(NAME QtPicturesAtScale2 COMMAND vantrel_qt_tests --gtest_filter=QtPictures.*)
    set_tests_properties(QtPicturesAtScale2 PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=2")
  endif()
endif()

# In the Debian package: the window as /usr/bin/vantrel, its menu entry and its icons.
if(VANTREL_DEB)
  install(TARGETS vantrel RUNTIME DESTINATION bin)
  install(FILES resources/vantrel.desktop DESTINATION share/applications)
  foreach(size 16 32 48 64 128 256)
    install(FILES resources/icons/${size}x${size}/vantrel.png DESTINATION share/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()
