# The Debian package: `cmake --build --preset release --target package` makes vantrel_<version>_amd64.deb with an
# optimised vantrel-cli, vantrel.exe (the Windows build, made in build/release/windows by the MinGW-w64 tool chain)
# and the `vantrel` command that starts the window under Debian's Wine in the current folder.
include(ExternalProject)

# vantrel-cli as native.cmake builds it, without the tests; the C++ runtime linked in, so it needs only the C library.
file(GLOB VANTREL_POSIX_SOURCES CONFIGURE_DEPENDS src/platform/posix/*.cpp)
list(REMOVE_ITEM VANTREL_POSIX_SOURCES ${CMAKE_SOURCE_DIR}/src/platform/posix/large_blocks.cpp)
add_library(vantrel_posix STATIC ${VANTREL_POSIX_SOURCES})
target_link_libraries(vantrel_posix PUBLIC vantrel_platform)
add_executable(vantrel-cli src/app/main_cli.cpp src/platform/posix/large_blocks.cpp)
target_link_libraries(vantrel-cli PRIVATE vantrel_cli vantrel_posix)
target_link_options(vantrel-cli PRIVATE -static-libstdc++ -static-libgcc)

# vantrel.exe from the same sources with the cross tool chain; symbols stripped at the link (the Linux strip does not
# read Windows programs).
set(VANTREL_WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows)
ExternalProject_Add(vantrel_windows
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${VANTREL_WINDOWS_DIR}
  CMAKE_GENERATOR Ninja
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_EXE_LINKER_FLAGS=-s
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${VANTREL_WINDOWS_DIR} --target vantrel
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${VANTREL_WINDOWS_DIR}/vantrel.exe
  INSTALL_COMMAND "")
add_dependencies(vantrel-cli vantrel_windows)

install(TARGETS vantrel-cli RUNTIME DESTINATION bin)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/scripts/vantrel DESTINATION bin)
install(FILES ${VANTREL_WINDOWS_DIR}/vantrel.exe DESTINATION lib/vantrel)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/vantrel)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION share/doc/vantrel RENAME copyright)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION share/doc/vantrel/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VENDOR "Vantrel developers")
set(CPACK_PACKAGE_CONTACT "Vantrel developers <vantrel@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "moves a game item's definition into the main data module")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# Wine runs the window; its fonts give the window's faces (see the prefix the `vantrel` command makes).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "wine (>= 8.0~), wine64, fonts-wine, fonts-liberation, libc6 (>= 2.34)")
set(CPACK_STRIP_FILES bin/vantrel-cli)
include(CPack)
