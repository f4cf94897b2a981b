# The Debian package: `cmake --build --preset release --target package` makes vantrel_<version>_amd64.deb with an
# optimised vantrel-cli and the native window `vantrel` (cmake/qt.cmake); the Win32 program is the Windows ZIP's.

# vantrel-cli as native.cmake builds it, without the tests; the C++ runtime linked in, so it needs only the C library.
file(GLOB VANTREL_POSIX_SOURCES CONFIGURE_DEPENDS src/platform/posix/*.cpp)
list(REMOVE_ITEM VANTREL_POSIX_SOURCES ${CMAKE_SOURCE_DIR}/src/platform/posix/large_blocks.cpp)
add_library(vantrel_posix STATIC ${VANTREL_POSIX_SOURCES})
target_link_libraries(vantrel_posix PUBLIC vantrel_platform)
add_executable(vantrel-cli src/app/main_cli.cpp src/platform/scripted/scripted_platform.cpp
  src/platform/posix/large_blocks.cpp)
target_link_libraries(vantrel-cli PRIVATE vantrel_cli vantrel_posix)
target_link_options(vantrel-cli PRIVATE -static-libstdc++ -static-libgcc)

# The manual page of vantrel-cli, made from the help's own table by a program of the same sources; the Debian
# changelog from the package's one entry per release.
add_executable(vantrel_manual src/app/manual_cli.cpp)
target_link_libraries(vantrel_manual PRIVATE vantrel_cli)
set(VANTREL_MANUAL ${CMAKE_BINARY_DIR}/vantrel-cli.1.gz)
add_custom_command(OUTPUT ${VANTREL_MANUAL}
  COMMAND sh -c "$<TARGET_FILE:vantrel_manual> | gzip -9n > ${VANTREL_MANUAL}"
  DEPENDS vantrel_manual VERBATIM)
# The window's page vantrel(1) the same way, from its table of arguments (cmake/qt.cmake builds the program).
set(VANTREL_WINDOW_MANUAL ${CMAKE_BINARY_DIR}/vantrel.1.gz)
add_custom_command(OUTPUT ${VANTREL_WINDOW_MANUAL}
  COMMAND sh -c "$<TARGET_FILE:vantrel_window_manual> | gzip -9n > ${VANTREL_WINDOW_MANUAL}"
  DEPENDS vantrel_window_manual VERBATIM)
set(VANTREL_DEBIAN_CHANGELOG ${CMAKE_BINARY_DIR}/changelog.Debian.gz)
add_custom_command(OUTPUT ${VANTREL_DEBIAN_CHANGELOG}
  COMMAND sh -c "gzip -9n < ${CMAKE_SOURCE_DIR}/resources/changelog.Debian > ${VANTREL_DEBIAN_CHANGELOG}"
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/changelog.Debian VERBATIM)
add_custom_target(vantrel_docs ALL DEPENDS ${VANTREL_MANUAL} ${VANTREL_WINDOW_MANUAL} ${VANTREL_DEBIAN_CHANGELOG})

install(TARGETS vantrel-cli RUNTIME DESTINATION bin)
install(FILES ${VANTREL_MANUAL} ${VANTREL_WINDOW_MANUAL} DESTINATION share/man/man1)
install(FILES ${CMAKE_SOURCE_DIR}/resources/completion/vantrel-cli DESTINATION share/bash-completion/completions)
install(FILES ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${VANTREL_DEBIAN_CHANGELOG} DESTINATION share/doc/vantrel)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/vantrel)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION share/doc/vantrel RENAME copyright)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION share/doc/vantrel/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VENDOR "Vantrel developers")
set(CPACK_PACKAGE_CONTACT "The Vantrel project <maintainers@vantrel.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "moves a game item's definition into the main data module")
# The long description, which CPack sets out below the summary in Debian's form.
set(CPACK_PACKAGE_DESCRIPTION "The game keeps its content in module folders named *.rte; its main module is
Base.rte. An add-on item arrives as a definition (.ini) written for its own
module folder. Vantrel rewrites the item's folder references for its place in
Base.rte and gives the include line the module's index needs.

The vantrel command starts the window, which does it one definition at a time;
vantrel-cli moves a whole module with its images, sounds and scripts, and
checks a game folder as the game loads it.")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# Qt 6 draws the window (its X11 platform plugin is in libqt6gui6); Liberation Mono is the editor's face.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libqt6widgets6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6core6 (>= 6.4), fonts-liberation, libc6 (>= 2.34), libstdc++6")
set(CPACK_STRIP_FILES bin/vantrel-cli bin/vantrel)
include(CPack)
